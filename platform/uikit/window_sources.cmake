# Paint manager, windows, controls and builder (sets UIKIT_WINDOW_SOURCES); their tests
# register below and link the `uikit` target defined by the including file.
set(UIKIT_WINDOW_SOURCES
  src/UIControl.cpp
  src/UIContainer.cpp
  src/UIScrollBar.cpp
  src/UICommonControls.cpp
  src/UIEdit.cpp
  src/UIManager.cpp
  src/UIManagerInput.cpp
  src/UIDlgBuilder.cpp
  src/UIWindow.cpp
  src/UIShadow.cpp
)
# Rich edit, slider and animated GIF.
list(APPEND UIKIT_WINDOW_SOURCES src/UIRichEdit.cpp src/UISlider.cpp src/UIGifAnim.cpp)
# Lists and combo boxes.
list(APPEND UIKIT_WINDOW_SOURCES src/UIList.cpp src/UICombo.cpp)
# HTML text, tile layout and the ActiveX host.
list(APPEND UIKIT_WINDOW_SOURCES src/UIHtmlText.cpp src/UITileLayout.cpp src/UIActiveX.cpp)

if(QUENTA_TESTS)
  quenta_add_test(uikit_window_tests
    SOURCES tests/builder_layout_test.cpp tests/window_test.cpp
    LIBS uikit quenta_test_kit)
  quenta_add_test(uikit_controls_tests
    SOURCES tests/rich_edit_test.cpp tests/slider_test.cpp tests/gif_anim_test.cpp
            tests/gradient_tile_test.cpp tests/uikit_gif_util.cpp
    LIBS uikit quenta_test_kit)
endif()

# Edit boxes, scrolling and tooltips in real windows, and their screenshot.
if(QUENTA_TESTS)
  quenta_add_test(uikit_edit_scroll_tests
    SOURCES tests/edit_scroll_test.cpp
    LIBS uikit quenta_test_kit quenta_test_screenshot
    SCREEN)
endif()

# The demo dialog and its screenshot (test screen, label "screen").
if(QUENTA_TESTS)
  add_executable(uikit_demo tests/demo/uikit_demo.cpp tests/uikit_gif_util.cpp)
  target_link_libraries(uikit_demo PRIVATE uikit quenta_test_kit)
  # Its last page shows one of each extra control; the ring's pictures resolve through the
  # skin's resource index.
  target_link_libraries(uikit_demo PRIVATE extra_controls window_base)
  target_link_options(uikit_demo PRIVATE -municode)
  add_test(NAME uikit_demo_screenshot
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/demo/demo_shot.sh" "${CMAKE_BINARY_DIR}"
            "$<TARGET_FILE:uikit_demo>" "${CMAKE_BINARY_DIR}/screenshots/uikit_demo.png")
  set_tests_properties(uikit_demo_screenshot PROPERTIES
    FIXTURES_REQUIRED wine TIMEOUT 120 LABELS screen RESOURCE_LOCK xvfb_screen
    ENVIRONMENT "QUENTA_BUILD_DIR=${CMAKE_BINARY_DIR};QUENTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endif()

# Lists and combo boxes in real windows, and their screenshot.
if(QUENTA_TESTS)
  quenta_add_test(uikit_list_combo_tests
    SOURCES tests/list_combo_test.cpp
    LIBS uikit quenta_test_kit quenta_test_screenshot
    SCREEN)
endif()

# HTML text, tile layout and the ActiveX host.
if(QUENTA_TESTS)
  quenta_add_test(uikit_kit3_tests
    SOURCES tests/html_text_test.cpp tests/tile_layout_test.cpp tests/activex_test.cpp
    LIBS uikit quenta_test_kit)
endif()
