// A control that carries a value: what a binding of a control to a parameter reads, sets and
// listens to, whatever the control draws. [ui] every member.
#pragma once
#include <functional>

#include "klWidget.h"

class IValueControl {
public:
  virtual ~IValueControl() = default;
  virtual float ControlValue() const = 0;
  // True when the control shows V as it stands; a control of whole values compares it rounded,
  // and nothing shows a NaN.
  virtual bool ShowsValue(float V) const { return ControlValue() == V; }
  // Raises the change event when the shown value changes.
  virtual void SetControlValue(float V) = 0;
  virtual float RangeMin() const = 0;
  virtual float RangeMax() const = 0;
  // The events a binding hooks: the value changed, a press is about to act, a wheel step was taken
  // (after the control's own handling).
  virtual TNotifyEvent& ValueChangeEvent() = 0;
  virtual TBeforeMouseDownEvent& BeforeMouseDownEvent() = 0;
  virtual void SetWheelStepEvent(std::function<void()> Step) = 0;
};
