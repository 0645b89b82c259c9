// Adding a control: put its class in its own unit (UIName.h/.cpp) in this folder, add the unit
// to CMakeLists.txt, include its header below and add one line to kExtraControls with the
// element name exactly as skins spell it. Classes created only from code get no line.
#include "extra_controls/UIExtraControls.h"

#include "extra_controls/UIRadio.h"

namespace DuiLib {

namespace {

template <class T>
CControlUI* Create() {
  return new T();
}

// One line per element name.
const ExtraControlEntry kExtraControls[] = {
    {_T("Radio"), &Create<CRadioUI>},
};

}  // namespace

const ExtraControlEntry* GetExtraControls(size_t* count) {
  if (count != nullptr) *count = sizeof(kExtraControls) / sizeof(kExtraControls[0]);
  return kExtraControls;
}

void RegisterExtraControls() {
  for (const ExtraControlEntry& entry : kExtraControls) {
    CDialogBuilder::RegisterControl(entry.name, entry.create);
  }
}

}  // namespace DuiLib
