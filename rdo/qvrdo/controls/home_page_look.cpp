/*
 * Builds server views, a search box, an empty-result page and a paging bar from fixed sizes and
 * attribute strings. Each maker returns a new control without a parent, which the caller must
 * place in a container. Both server views go through one setup function and then add what differs,
 * so a change there alters both. The search result view and the no-result page start hidden and
 * stay so until the caller shows them.
 */
#include "rdo/qvrdo/controls/home_page_look.h"

using namespace DuiLib;

namespace mvrdo {

namespace {

// The size must match the itemsize set in ConfigureServerView. The image holds two frames side by
// side, normal at x 0 to 66 and hot at 66 to 132; the 20-pixel corners keep their size when a
// frame is stretched over the tile.
const wchar_t kTileLook[] =
    L"width=\"218\" height=\"166\" inset=\"9,5,9,11\" mouse=\"true\" "
    L"normalimage=\"file='IDB_PANEL_BKGND' source='0,0,66,64' corner='20,20,20,20'\" "
    L"hotimage=\"file='IDB_PANEL_BKGND' source='66,0,132,64' corner='20,20,20,20'\"";
// Centred across the tile: (218 - 40) / 2 = 89.
const wchar_t kIconLook[] = L"float=\"true\" pos=\"89,36,0,0\" width=\"40\" height=\"40\"";

// Both views get the same control name here, so the returned pointers, not the name, tell them
// apart. Only the padding differs between the callers; anything else special to one view is set
// after this call.
void ConfigureServerView(CServerViewUI* view, const wchar_t* padding) {
  view->SetAttribute(L"name", L"ui.tilelayout.serverlist");
  view->SetAttribute(L"itemsize", L"218, 166");
  view->SetAttribute(L"padding", padding);
  view->SetAttribute(L"childpadding", L"60");
  view->SetAttribute(L"ychildpadding", L"10");
  view->SetAttribute(L"vscrollbar", L"true");
  view->SetAttribute(L"mousechild", L"true");
  view->SetAttribute(L"itemattributes", kTileLook);
  view->SetAttribute(L"iconattributes", kIconLook);
  view->SetAttribute(L"childxml", L"ui_serveritem.xml");
}

CHorizontalLayoutUI* MakeNoResultRow() {
  auto* row = new CHorizontalLayoutUI();
  row->SetFixedHeight(32);
  row->SetAttribute(L"padding", L"0,158,0,0");
  // This empty control and the one added last have no width, so they share the spare room equally
  // and keep the icon and text in the middle.
  row->Add(new CControlUI());
  auto* icon = new CLabelUI();
  icon->SetFixedWidth(16);
  icon->SetFixedHeight(16);
  icon->SetBkImage(L"file='IDB_WARNING_ICON'");
  // The top padding of 12 plus the height of 16 stays within the row's 32. The text below uses the
  // same two numbers, which keeps it level with the icon.
  icon->SetAttribute(L"padding", L"0,12,0,0");
  row->Add(icon);
  auto* text = new CLabelUI();
  text->SetText(L"暂无搜索结果.");
  text->SetFixedHeight(16);
  text->SetAttribute(L"padding", L"6,12,0,0");
  text->SetAttribute(L"textcolor", L"0xff666666");
  text->SetAttribute(L"align", L"left");
  text->SetAttribute(L"autocalcwidth", L"true");
  text->SetFixedWidth(90);
  row->Add(text);
  row->Add(new CControlUI());
  return row;
}

}  // namespace

CSearchUI* MakeServerSearchBox() {
  auto* box = new CSearchUI();
  box->SetAttribute(L"name", L"ui.mframe.search");
  box->SetFixedWidth(544);
  box->SetFixedHeight(32);
  box->SetAttribute(L"bordercolor", L"0xffCCCCCC");
  box->SetAttribute(L"bordersize", L"1");
  box->SetAttribute(L"borderround", L"2,2");
  // The edit fills the box inside its border (an edit left to size itself is one line of its
  // font high and sits at the top), so its hint and text centre on the box.
  box->SetAttribute(L"editattributelist",
                    L"padding=\"1,1,0,1\" height=\"30\" "
                    L"tiptext=\"请输入服务器名称，IP地址等信息.\" "
                    L"tiptextcolor=\"0xff999999\" textpadding=\"8,0,0,0\"");
  // A button 14 high with 9 above it sits in the middle of the 32-pixel box (9 + 14 + 9). The
  // clear button does the same with 8 + 16 + 8. Each image is a strip of four frames, one button
  // width apart, in the order normal, hot, pushed, disabled.
  box->SetAttribute(L"searchbtnattributelist",
                    L"width=\"14\" height=\"14\" tooltip=\"搜索\" padding=\"8,9,0,0\" "
                    L"normalimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='0,0,14,14'\" "
                    L"hotimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='14,0,28,14'\" "
                    L"pushedimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='28,0,42,14'\" "
                    L"disabledimage=\"file='IDB_PANEL_SEARCH_SERVER_BTN' source='42,0,56,14'\"");
  box->SetAttribute(L"clearbtnattributelist",
                    L"width=\"16\" height=\"16\" tooltip=\"清空\" padding=\"0,8,0,0\" "
                    L"normalimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='0,0,16,16'\" "
                    L"hotimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='16,0,32,16'\" "
                    L"pushedimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='32,0,48,16'\" "
                    L"disabledimage=\"file='IDB_PANEL_SEARCH_CLEAR_BTN' source='48,0,64,16'\"");
  return box;
}

CServerViewUI* MakeServerListView() {
  auto* view = new CServerViewUI();
  ConfigureServerView(view, L"36,12,36,12");
  // The add tile takes the same look as a server tile. Its inset leaves 218 - 9 - 9 = 200 by 166 -
  // 5 - 11 = 150, exactly the size of the button set next; change them together.
  view->SetAttribute(L"newlayutattributes", kTileLook);
  view->SetAttribute(
      L"newbtnattributes",
      L"width=\"200\" height=\"150\" mouse=\"true\" "
      L"normalimage=\"file='images/control/tile_add.png' source='0,0,40,40' dest='78,49,118,89'\" "
      L"hotimage=\"file='images/control/tile_add.png' source='40,0,80,40' dest='78,49,118,89'\" "
      L"pushedimage=\"file='images/control/tile_add.png' source='80,0,120,40' "
      L"dest='78,49,118,89'\" "
      L"disabledimage=\"file='images/control/tile_add.png' source='120,0,160,40' "
      L"dest='78,49,118,89'\"");
  return view;
}

CServerViewUI* MakeSearchResultView() {
  auto* view = new CServerViewUI();
  ConfigureServerView(view, L"36,12,36,16");
  view->SetAttribute(L"addbutton", L"hide");
  // An opaque white background, which the main list does not set.
  view->SetBkColor(0xFFFFFFFF);
  view->SetVisible(false);
  return view;
}

CVerticalLayoutUI* MakeNoResultPage() {
  auto* page = new CVerticalLayoutUI();
  page->Add(MakeNoResultRow());
  // Takes the height left under the fixed 32-pixel row and so keeps the message in the upper part
  // of the page.
  page->Add(new CControlUI());
  page->SetVisible(false);
  return page;
}

CPagingUI* MakeServerPaging() {
  auto* paging = new CPagingUI();
  const wchar_t* settings[][2] = {
      {L"name", L"ui.sys.paging"},
      {L"childwidth", L"28"},
      {L"childheight", L"28"},
      {L"padding", L"10,0,0,0"},
      {L"height", L"30"},
      {L"width", L"310"},
      {L"backbtnwidth", L"28"},
      {L"backbtnheight", L"28"},
      {L"nextbtnwidth", L"28"},
      {L"nextbtnheight", L"28"},
      {L"align", L"center"},
      {L"selectedtextcolor", L"0xfffdfdfd"},
      {L"textcolor", L"0xff333333"},
      {L"childpadding", L"10"},
  };
  // These go first and the list below second, so where both name an attribute the list wins: the
  // text colour ends as 0xff666666 and the child padding as 8, not 10. Edit the later value to see
  // a change.
  for (const auto& setting : settings) paging->SetAttribute(setting[0], setting[1]);
  // The arrow image has two rows of 28 by 28 frames, back at y 0 and next at y 28, matching the
  // button sizes so they are not scaled. An ordinary page number borrows the first arrow frame for
  // its border; hole='true' leaves the middle undrawn, so the arrow does not show behind the
  // number.
  paging->ApplyAttributeList(
      L"pagenum=\"1\" childwidth=\"28\" childheight=\"28\" backbtnwidth=\"28\" "
      L"backbtnheight=\"28\" nextbtnwidth=\"28\" nextbtnheight=\"28\" "
      L"selectedtextcolor=\"0xfffdfdfd\" textcolor=\"0xff666666\" childpadding=\"8\" "
      L"pageselectimage=\"file='IDB_MFRAME_PAGE_BUTTON' source='0,0,30,26' corner='4,4,4,4'\" "
      L"pagehotimage=\"file='IDB_MFRAME_PAGE_BUTTON' source='30,0,60,26' corner='4,4,4,4'\" "
      L"pagenormalimage=\"file='IDB_MFRAME_PAGING_ARROW' source='0,0,28,28' corner='4,4,4,4' "
      L"hole='true'\" "
      L"backnormalimage=\"file='IDB_MFRAME_PAGING_ARROW' source='0,0,28,28'\" "
      L"backhotimage=\"file='IDB_MFRAME_PAGING_ARROW' source='28,0,56,28'\" "
      L"backpushimage=\"file='IDB_MFRAME_PAGING_ARROW' source='56,0,84,28'\" "
      L"backenableimage=\"file='IDB_MFRAME_PAGING_ARROW' source='84,0,112,28'\" "
      L"nextnormalimage=\"file='IDB_MFRAME_PAGING_ARROW' source='0,28,28,56'\" "
      L"nexthotimage=\"file='IDB_MFRAME_PAGING_ARROW' source='28,28,56,56'\" "
      L"nextpushimage=\"file='IDB_MFRAME_PAGING_ARROW' source='56,28,84,56'\" "
      L"nextenableimage=\"file='IDB_MFRAME_PAGING_ARROW' source='84,28,112,56'\"");
  return paging;
}

}  // namespace mvrdo
