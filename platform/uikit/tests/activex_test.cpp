// The ActiveX host with a windowed object of the test's own, registered for the run: the
// object's window is placed, shown and hidden with the control, and every reference goes
// when the control or its host window goes.
#include <gtest/gtest.h>
#include <ole2.h>

#include <memory>

#include "tests/support/kit/window_fixture.h"

using namespace kit_test;
using kit_test::Canvas;

namespace {

// {6B1D4C1E-52A7-4F0B-9C1D-3E5A0B7F2D11}
const CLSID kTestClsid = {
    0x6b1d4c1e, 0x52a7, 0x4f0b, {0x9c, 0x1d, 0x3e, 0x5a, 0x0b, 0x7f, 0x2d, 0x11}};
// The same id as kTestClsid in the text form CreateControl takes. The two, and the clsid attribute
// in kXml, must stay equal digit for digit, because the tests create by text and compare with the
// binary form.
const wchar_t kTestClsidText[] = L"{6B1D4C1E-52A7-4F0B-9C1D-3E5A0B7F2D11}";

// Counted in the constructor and destructor of TestObject. SetUp doesn't reset it, so an object
// leaked by one test also fails the checks of the tests that run after it.
LONG g_liveObjects = 0;
LONG g_liveRefs = 0;  // references held on all test objects
int g_activations = 0;

// A windowed control: in-place activation makes a child window of the site's window.
class TestObject final : public IOleObject, public IOleInPlaceObject {
 public:
  TestObject() { ::InterlockedIncrement(&g_liveObjects); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // Both bases derive from IUnknown, so the cast decides which one is handed out. IUnknown goes
    // through IOleObject each time, which keeps the object's COM identity a single pointer.
    if (riid == IID_IUnknown || riid == IID_IOleObject)
      *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject)
      *ppv = static_cast<IOleInPlaceObject*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    ::InterlockedIncrement(&g_liveRefs);
    return ++refs_;
  }
  STDMETHODIMP_(ULONG) Release() override {
    ::InterlockedDecrement(&g_liveRefs);
    // The count is copied to a local because refs_ no longer exists once the object has deleted
    // itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // site_ owns one reference. A null site only drops the old one, which is how a host breaks the
    // tie between the object and its site.
    if (site_ != nullptr) site_->Release();
    site_ = site;
    if (site_ != nullptr) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** ppSite) override {
    *ppSite = site_;
    if (site_ != nullptr) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // The save option is ignored. Closing takes the window down but keeps site_, which is released
  // by SetClientSite or the destructor.
  STDMETHODIMP Close(DWORD) override {
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                      LPCRECT rc) override {
    // In-place activation is the one verb handled. The steps below each run only if the one before
    // gave S_OK, and the result is read from window_ at the end.
    if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr) return E_NOTIMPL;
    IOleInPlaceSite* inPlace = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
      return E_FAIL;
    // Compared with S_OK rather than tested with SUCCEEDED, because a site refuses activation with
    // S_FALSE, which is a success code.
    HRESULT hr = inPlace->CanInPlaceActivate();
    HWND siteWindow = NULL;
    if (hr == S_OK) hr = inPlace->GetWindow(&siteWindow);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    // The structure's size has to be filled in before GetWindowContext is called.
    info.cb = sizeof(info);
    if (hr == S_OK) hr = inPlace->GetWindowContext(&frame, &doc, &pos, &clip, &info);
    // Both interfaces come back with a reference for the caller. They aren't used here, so they
    // are released at once; either may be null, for instance when an earlier step failed.
    if (frame != nullptr) frame->Release();
    if (doc != nullptr) doc->Release();
    // The window is made only if the site's own window is the parent the host passed in. Otherwise
    // window_ stays null and the verb ends in E_FAIL.
    if (hr == S_OK && siteWindow == parent) {
      inPlace->OnInPlaceActivate();
      window_ =
          ::CreateWindowExW(0, L"STATIC", L"test object", WS_CHILD | WS_VISIBLE, pos.left, pos.top,
                            pos.right - pos.left, pos.bottom - pos.top, parent, NULL, NULL, NULL);
      ++g_activations;
    }
    inPlace->Release();
    return window_ != NULL ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* pClsid) override {
    *pClsid = kTestClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // No status bits are set, so a host that asks sees an ordinary object with no special needs,
  // such as being invisible at run time.
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* phwnd) override {
    *phwnd = window_;
    return window_ != NULL ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    // The test makes a second call harmless: after Close has taken the window down, the site isn't
    // told of the deactivation again.
    if (window_ != NULL) {
      ::DestroyWindow(window_);
      // Cleared before the site is notified, so a call back into this object from
      // OnInPlaceDeactivate finds nothing left to destroy.
      window_ = NULL;
      IOleInPlaceSite* inPlace = nullptr;
      if (site_ != nullptr && SUCCEEDED(site_->QueryInterface(
                                  IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) {
        inPlace->OnInPlaceDeactivate();
        inPlace->Release();
      }
    }
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    // The rectangle is in the site window's coordinates and MoveWindow wants a size, so {0, 0,
    // 100, 60} becomes 100 by 60 at the origin. The clip rectangle is ignored.
    if (window_ != NULL)
      ::MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                   TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

 private:
  // Private, so an object can end only through Release. A window still open is destroyed here
  // without a call to the site.
  ~TestObject() {
    if (window_ != NULL) ::DestroyWindow(window_);
    if (site_ != nullptr) site_->Release();
    ::InterlockedDecrement(&g_liveObjects);
  }

  // Starts at zero, not one: whoever creates an object must call AddRef before anything that could
  // release it, as CreateInstance does.
  ULONG refs_ = 0;
  IOleClientSite* site_ = nullptr;
  HWND window_ = NULL;
};

class TestFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  // The factory is a global that lives as long as the program, so its counts are constants and
  // Release never deletes it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    TestObject* object = new TestObject();
    // This reference holds the object during the query. On success the count goes 1, 2, 1 and the
    // caller owns the last one; if the interface is refused it goes 1, 0 and the object is
    // deleted.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TestFactory g_factory;

// "ax" has no class, so it stays empty until a test creates one, while "delayed" carries its class
// in the markup. The named page lets a test hide both through their parent, and the control above
// it keeps the page off the window's origin.
const wchar_t kXml[] =
    L"<Window size=\"300,200\"><VerticalLayout>"
    L"<Control height=\"20\"/>"
    L"<VerticalLayout name=\"page\">"
    L"<ActiveX name=\"ax\" height=\"100\"/>"
    L"<ActiveX name=\"delayed\" delaycreate=\"true\" clsid=\"{6B1D4C1E-52A7-4F0B-9C1D-"
    L"3E5A0B7F2D11}\"/>"
    L"</VerticalLayout></VerticalLayout></Window>";

class ActiveXTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    // Registers the factory for this process only, so creation by class id finds it without a
    // registry entry. The cookie is needed to revoke it in TearDown.
    ASSERT_EQ(::CoRegisterClassObject(kTestClsid, &g_factory, CLSCTX_INPROC_SERVER,
                                      REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    // Reset before the window is built, since the delayed control activates its object during the
    // rest of this set-up.
    g_activations = 0;
    win_ = std::make_unique<TestWindow>(kXml);
    hwnd_ = win_->CreateAt(300, 200);
    ASSERT_NE(hwnd_, nullptr);
    Canvas canvas(300, 200);
    // By the end of this first drawing the delayed control has been placed and has made its
    // object, which the tests take as their starting point of one live object.
    Snapshot(hwnd_, canvas);
    ax_ = static_cast<CActiveXUI*>(win_->Find(L"ax")->GetInterface(L"ActiveX"));
    ASSERT_NE(ax_, nullptr);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    Pump(30);
    // The window wrapper goes before the counts are read, so that nothing it still holds can keep
    // an object alive.
    win_.reset();
    // Every object and every reference on it is gone with the window.
    EXPECT_EQ(g_liveObjects, 0);
    EXPECT_EQ(g_liveRefs, 0);
    ::CoRevokeClassObject(cookie_);
    ::OleUninitialize();
  }
  // The test object's window inside the host.
  static HWND ObjectWindow(HWND host) { return ::GetWindow(host, GW_CHILD); }
  // Converts the window's screen rectangle to the frame's client coordinates, treating the RECT as
  // two points. That makes it comparable with GetPos.
  static RECT ClientRectIn(HWND child, HWND frame) {
    RECT rc;
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(NULL, frame, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  }

  DWORD cookie_ = 0;
  std::unique_ptr<TestWindow> win_;
  HWND hwnd_ = nullptr;
  CActiveXUI* ax_ = nullptr;
};

TEST_F(ActiveXTest, HostIsPlacedShownHiddenAndReleased) {
  // The delayed one was made when it was first placed.
  auto* delayed = static_cast<CActiveXUI*>(win_->Find(L"delayed")->GetInterface(L"ActiveX"));
  ASSERT_NE(delayed->GetHostWindow(), nullptr);
  // Only the delayed control has activated anything so far; "ax" has no class yet.
  EXPECT_EQ(g_activations, 1);

  // With the delay off the object is made inside CreateControl, so its host window can be read
  // straight after the call.
  ax_->SetDelayCreate(false);
  ASSERT_TRUE(ax_->CreateControl(kTestClsidText));
  HWND host = ax_->GetHostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(::GetParent(host), hwnd_);
  HWND object = ObjectWindow(host);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(IsEqualCLSID(ax_->GetClisd(), kTestClsid));

  // Placed on the control, and the object fills the host.
  const RECT pos = ax_->GetPos();
  RECT hostRc = ClientRectIn(host, hwnd_);
  EXPECT_TRUE(::EqualRect(&hostRc, &pos));
  RECT objectRc = ClientRectIn(object, hwnd_);
  EXPECT_TRUE(::EqualRect(&objectRc, &pos));
  EXPECT_TRUE(::IsWindowVisible(host));
  EXPECT_TRUE(::IsWindowVisible(object));

  // The control's own interfaces.
  IOleObject* ole = nullptr;
  ASSERT_EQ(ax_->GetControl(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
  CLSID user{};
  ole->GetUserClassID(&user);
  EXPECT_TRUE(IsEqualCLSID(user, kTestClsid));
  ole->Release();
  // Starts as a non-null value, so the check below proves that a refused query clears the pointer.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(ax_->GetControl(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  // Hidden with the control, and with its page; shown again.
  ax_->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(host));
  ax_->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(host));
  win_->Find(L"page")->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(host));
  win_->Find(L"page")->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(host));

  // Moved with the control.
  ax_->SetPos(RECT{10, 30, 110, 90});
  hostRc = ClientRectIn(host, hwnd_);
  objectRc = ClientRectIn(object, hwnd_);
  const RECT moved = {10, 30, 110, 90};
  EXPECT_TRUE(::EqualRect(&hostRc, &moved));
  EXPECT_TRUE(::EqualRect(&objectRc, &moved));

  // Closing the host releases the object; the control can make a new one.
  ::PostMessage(host, WM_CLOSE, 0, 0);
  // The close is only posted, so the messages must be pumped before the host is gone.
  Pump(30);
  EXPECT_FALSE(::IsWindow(host));
  EXPECT_EQ(ax_->GetHostWindow(), nullptr);
  EXPECT_EQ(g_liveObjects, 1);  // the delayed control's
  void* gone = nullptr;
  // E_PENDING means that there is no object at all, unlike the E_NOINTERFACE above, which came
  // from a live object.
  EXPECT_EQ(ax_->GetControl(IID_IOleObject, &gone), E_PENDING);
  ASSERT_TRUE(ax_->CreateControl(kTestClsidText));
  ASSERT_NE(ax_->GetHostWindow(), nullptr);
  ::ShowWindow(ax_->GetHostWindow(), SW_SHOW);
  EXPECT_TRUE(::IsWindowVisible(ObjectWindow(ax_->GetHostWindow())));
  EXPECT_EQ(g_liveObjects, 2);
}

TEST_F(ActiveXTest, BadClassLeavesAnEmptyHost) {
  ax_->SetDelayCreate(false);
  const wchar_t* bad[] = {
      L"not a class",
      L"{6B1D4C1E-52A7-4F0B-9C1D}",
      L"{00000000-1111-2222-3333-444444444444}",  // parses, not registered
      L"",
  };
  for (const wchar_t* text : bad) {
    EXPECT_FALSE(ax_->CreateControl(text)) << testing::PrintToString(std::wstring(text));
    EXPECT_EQ(ax_->GetHostWindow(), nullptr);
    void* p = nullptr;
    EXPECT_EQ(ax_->GetControl(IID_IUnknown, &p), E_PENDING);
  }
  // A good class after a bad one works; a bad one after it empties the host again.
  ASSERT_TRUE(ax_->CreateControl(kTestClsidText));
  HWND host = ax_->GetHostWindow();
  ASSERT_NE(host, nullptr);
  // The class parses but can't be created, and the old object isn't kept as a fallback: its host
  // is destroyed and only the delayed control's object remains.
  EXPECT_FALSE(ax_->CreateControl(L"{00000000-1111-2222-3333-444444444444}"));
  EXPECT_FALSE(::IsWindow(host));
  EXPECT_EQ(g_liveObjects, 1);
}

TEST_F(ActiveXTest, RemakingReleasesTheOldObjectFirstAndFocusComesBackAfterHiding) {
  ax_->SetDelayCreate(false);
  ASSERT_TRUE(ax_->CreateControl(kTestClsidText));
  HWND oldHost = ax_->GetHostWindow();
  // A close posted to the old host cannot reach the new object: the old host is gone at once.
  ::PostMessage(oldHost, WM_CLOSE, 0, 0);
  // The old host is destroyed within this call, while the WM_CLOSE is still queued. The pump below
  // would let that message close the new host if it could reach it.
  ASSERT_TRUE(ax_->CreateControl(kTestClsidText));
  EXPECT_FALSE(::IsWindow(oldHost));
  EXPECT_EQ(g_liveObjects, 2);  // the new one and the delayed control's
  Pump(30);
  HWND host = ax_->GetHostWindow();
  ASSERT_TRUE(::IsWindow(host));
  EXPECT_EQ(g_liveObjects, 2);

  // Its page switched away and back while the frame holds the keyboard: the object gets it.
  HWND object = ObjectWindow(host);
  ::SetFocus(object);
  // The object's window has the keyboard when its page is hidden, and that is what entitles it to
  // get the focus back when the page returns.
  win_->Find(L"page")->SetVisible(false);
  ::SetFocus(hwnd_);  // as a click on the frame does
  win_->Find(L"page")->SetVisible(true);
  EXPECT_EQ(::GetFocus(), object);
  // A window of its own that has the keyboard keeps it.
  HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, hwnd_, NULL,
                                NULL, NULL);
  ::SetFocus(edit);
  win_->Find(L"page")->SetVisible(false);
  win_->Find(L"page")->SetVisible(true);
  EXPECT_EQ(::GetFocus(), edit);
  ::DestroyWindow(edit);
  ::SetFocus(hwnd_);
  EXPECT_EQ(::GetFocus(), hwnd_);
}

}  // namespace
