/*
 * Balances each successful CoInitialize, S_FALSE included, with one CoUninitialize.
 */
#include "setup/common/com_scope.h"

#include <windows.h>
#include <objbase.h>

namespace setup {

ComScope::ComScope() : ok_(SUCCEEDED(CoInitialize(nullptr))) {}

ComScope::~ComScope() {
  if (ok_) CoUninitialize();
}

}  // namespace setup
