/*
 * Builds the message for a failed path operation and throws it as EklError.
 */
#include "klSystemError.h"

#include "klCommon.h"

void RaisePathError(const std::string& What, const std::string& Path, int Code) {
  throw EklError(What + " \"" + Path + "\". " + SystemErrorText(Code));
}
