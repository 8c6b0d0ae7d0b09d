#include "klMessageBox.h"

IMessagePresenter::~IMessagePresenter() = default;
