# Paint manager, windows, controls and builder (sets UIKIT_WINDOW_SOURCES); their tests
# register below and link the `uikit` target defined by the including file.
set(UIKIT_WINDOW_SOURCES
  src/UIControl.cpp
  src/UIContainer.cpp
  src/UICommonControls.cpp
  src/UIManager.cpp
  src/UIDlgBuilder.cpp
  src/UIWindow.cpp
)

if(QUENTA_TESTS)
  quenta_add_test(uikit_window_tests
    SOURCES tests/builder_layout_test.cpp tests/window_test.cpp tests/uikit_test_util.cpp
    LIBS uikit quenta_test_main ZLIB::ZLIB stb::stb)
endif()
