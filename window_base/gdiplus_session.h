// GDI+ for the UI library: started on first use and kept until the process ends (it must not
// be shut down while any window still draws with it). UI thread.
#pragma once

namespace quenta::ui {

// True when GDI+ is running (it is started once; a failure is logged and repeated calls stay
// false).
bool EnsureGdiplus();

}  // namespace quenta::ui
