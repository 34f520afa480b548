#pragma once

#include "platform/MessageBox.h"

// Message and input boxes as modal dialogs over the active window.
namespace MessageBox {

Presenter dialogPresenter();

} // namespace MessageBox
