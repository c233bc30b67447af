/*
 * Thin wrappers hand the input code the engine's window and system state: message pumping, the
 * inactive wait, the close and active flags, the main-thread check, the window handle and fatal
 * exit.
 */
#include "engine/input/input_window_link.h"

#include "engine/core/window/message.h"
#include "engine/core/start_engine.h"
#include "engine/core/system_record.h"
#include "engine/core/window/window.h"
#include "platform/base/thread.h"
#include "platform/window/window.h"

int InputMessagePass() { return ProcessMessageBody(); }
void InputWaitWhileInactive() { WaitWhileInactive(); }
int InputCloseRequested() { return GetCloseRequestedFlag(); }
int InputWindowActive() { return IsWindowActive(); }
bool InputOnWindowThread() { return platform::CurrentThreadId() == g_System.mainThreadId; }
std::uintptr_t InputMainWindow() { return static_cast<std::uintptr_t>(GetMainWindowHandle()); }
void InputBringWindowToTop() {
  // A zero handle means no main window yet, so nothing is raised.
  if (GetMainWindowHandle() != 0) platform::BringWindowToTop(GetMainWindowHandle());
}
void InputFatalExit(const char* message) { FatalExit(message); }
