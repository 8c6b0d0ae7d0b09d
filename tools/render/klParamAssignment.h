// "Name=Value" from the command line, checked against the plug-in's own parameter names and ranges.
#pragma once
#include <stdexcept>
#include <string>

class TTestHost;

class EParamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TParamAssignment {
  int Index = -1;
  double Value = 0;       // in the parameter's units
  float Normalised = 0;   // what the host hands the plug-in
};

// Throws EParamError for an unknown name, a value that is not a number or lies outside Min..Max.
TParamAssignment ResolveParamAssignment(TTestHost& Host, const std::string& Text);
