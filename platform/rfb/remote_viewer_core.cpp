#include "platform/rfb/remote_viewer_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/rfb/decoders.h"

namespace rfb {
namespace {

const char kVendorStandard[4] = {'S', 'T', 'D', 'V'};
const char kVendorTight[4] = {'T', 'G', 'H', 'T'};
const char kNameNoTunnel[8] = {'N', 'O', 'T', 'U', 'N', 'N', 'E', 'L'};
const UINT32 kSecNone = 1, kSecVnc = 2, kSecTight = 16;

std::wstring Latin1ToWide(const std::string& bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out.push_back(static_cast<wchar_t>(c));
  return out;
}

// Text from the server (reasons, names) is shown to people: keep printable Latin-1 only.
std::wstring CleanText(const std::string& bytes) {
  std::wstring out;
  for (unsigned char c : bytes)
    if (c >= 32 || c == '\t') out.push_back(static_cast<wchar_t>(c));
  return out;
}

void Put8(std::string* m, UINT8 v) { m->push_back(static_cast<char>(v)); }
void Put16(std::string* m, UINT16 v) {
  m->push_back(static_cast<char>(v >> 8));
  m->push_back(static_cast<char>(v));
}
void Put32(std::string* m, UINT32 v) {
  for (int s = 24; s >= 0; s -= 8) m->push_back(static_cast<char>(v >> s));
}

struct CursorShape {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<UINT32> pixels;
  std::vector<UINT8> mask;  // one bit per pixel, rows padded to bytes
  bool opaque(int x, int y) const {
    return (mask[static_cast<size_t>(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
  }
};

// One notice for the notifier thread.
struct Notice {
  enum Kind { kDirty, kReplaced, kBell, kCutText, kDisconnected, kAuthError, kError };
  explicit Notice(Kind k) : kind(k) {}
  Kind kind;
  Rect rect;
  std::wstring text;
  int code = 0;
};

}  // namespace

struct RemoteViewerCore::Impl {
  // Options (guarded by optionsLock).
  LocalMutex optionsLock;
  PixelFormat pixelFormat;
  bool copyRect = true;
  INT32 preferred = kEncodingZRLE;
  bool cursorShapes = true;
  bool ignoreCursor = false;
  int compression = -1;
  int jpegQuality = -1;
  std::vector<INT32> sentEncodings;

  CapabilitiesManager caps;
  DecoderTable decoders;

  // Session (valid between start and the reader's end).
  TcpConnection* conn = nullptr;
  unsigned connGeneration = 0;  // the binding this session was started on
  CoreEventsAdapter* events = nullptr;
  bool shared = true;
  std::unique_ptr<RfbInputStream> in;
  std::unique_ptr<RfbOutputStream> out;
  std::atomic<bool> stopping{true};  // true while no session runs
  std::atomic<bool> connected{false};
  int minor = 3;
  PixelFormat sessionFormat;

  FrameBuffer decoded;  // written by the reader
  FrameBuffer shown;    // decoded plus the remote cursor; written by the notifier only

  // Cursor (guarded by cursorLock).
  LocalMutex cursorLock;
  CursorShape cursor;
  int cursorX = 0, cursorY = 0;

  // Queues.
  LocalMutex queueLock;
  CONDITION_VARIABLE sendReady, noticeReady;
  std::deque<std::string> sendQueue;
  std::deque<Notice> notices;
  bool senderDone = false;

  std::thread reader, sender, notifier;

  Impl() {
    InitializeConditionVariable(&sendReady);
    InitializeConditionVariable(&noticeReady);
  }

  // ---- queues ----
  void enqueueSend(std::string message) {
    {
      AutoLock l(queueLock);
      if (senderDone) throw RfbException(L"The connection is closed.");
      sendQueue.push_back(std::move(message));
    }
    WakeConditionVariable(&sendReady);
  }
  void notice(Notice n) {
    {
      AutoLock l(queueLock);
      notices.push_back(std::move(n));
    }
    WakeConditionVariable(&noticeReady);
  }
  void dirty(const Rect& r) {
    if (r.isEmpty()) return;
    Notice n{Notice::kDirty};
    n.rect = r;
    notice(std::move(n));
  }

  // ---- options ----
  std::vector<INT32> encodingList() {
    AutoLock l(optionsLock);
    std::vector<INT32> list;
    if (decoders.has(preferred) && preferred != kEncodingCopyRect) list.push_back(preferred);
    if (copyRect) list.push_back(kEncodingCopyRect);
    for (INT32 e : {kEncodingZRLE, kEncodingHextile, kEncodingRRE, kEncodingRaw})
      if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
    if (compression >= 0 && compression <= 9) list.push_back(kPseudoCompressLevel0 + compression);
    if (cursorShapes) {
      list.push_back(kPseudoRichCursor);
      list.push_back(kPseudoPointerPos);
    }
    list.push_back(kPseudoDesktopSize);
    list.push_back(kPseudoLastRect);
    return list;
  }
  void sendEncodingsIfChanged() {
    if (!connected) return;
    std::vector<INT32> list = encodingList();
    {
      AutoLock l(optionsLock);
      if (list == sentEncodings) return;
      sentEncodings = list;
    }
    std::string m;
    Put8(&m, 2);
    Put8(&m, 0);
    Put16(&m, static_cast<UINT16>(list.size()));
    for (INT32 e : list) Put32(&m, static_cast<UINT32>(e));
    try {
      enqueueSend(std::move(m));
    } catch (const RfbException&) {
    }
  }
  void requestUpdate(bool incremental) {
    int w, h;
    {
      AutoLock l(decoded.lock());
      w = decoded.width();
      h = decoded.height();
    }
    std::string m;
    Put8(&m, 3);
    Put8(&m, incremental ? 1 : 0);
    Put16(&m, 0);
    Put16(&m, 0);
    Put16(&m, static_cast<UINT16>(w));
    Put16(&m, static_cast<UINT16>(h));
    enqueueSend(std::move(m));
  }

  // ---- reader ----
  std::string readText(UINT32 limit, const wchar_t* what) {
    UINT32 n = in->readU32();
    if (n > limit) throw RfbException(std::wstring(what) + L" is too long.");
    std::string s(n, '\0');
    if (n) in->readFully(&s[0], n);
    return s;
  }

  std::vector<Capability> readCaps(UINT32 count) {
    if (count > CoreLimits::kMaxCapabilities) throw RfbException(L"Too many capabilities.");
    std::vector<Capability> list(count);
    for (auto& c : list) {
      c.code = in->readU32();
      in->readFully(c.vendor, 4);
      in->readFully(c.name, 8);
    }
    return list;
  }

  void readSecurityResult(bool afterNone) {
    UINT32 result = in->readU32();
    if (result == 0) return;
    std::wstring reason = L"Authentication failed.";
    if (minor >= 8) {
      std::wstring text = CleanText(readText(CoreLimits::kMaxText, L"The failure reason"));
      if (!text.empty()) reason = text;
    }
    if (afterNone) reason = L"The server refused the connection: " + reason;
    throw AuthException(static_cast<int>(result), reason);
  }

  // Runs the chosen scheme's exchange. code: 1 none, 2 VNC authentication.
  void runAuth(UINT32 code) {
    if (code == kSecNone) return;
    AuthHandler* handler = caps.authHandler(code);
    if (!handler) throw AuthException(0, L"No password handler for VNC authentication.");
    handler->authenticate(in.get(), out.get());
  }

  void handshake() {
    char version[13] = {};
    in->readFully(version, 12);
    int major = 0;
    if (std::memcmp(version, "RFB ", 4) != 0 || version[7] != '.' || version[11] != '\n')
      throw RfbException(L"The server does not speak the RFB protocol.");
    for (int i = 4; i < 11; ++i)
      if (i != 7 && (version[i] < '0' || version[i] > '9'))
        throw RfbException(L"The server does not speak the RFB protocol.");
    major = std::atoi(std::string(version + 4, 3).c_str());
    int serverMinor = std::atoi(std::string(version + 8, 3).c_str());
    if (major != 3) throw RfbException(L"Unsupported RFB protocol version " + CleanText(std::string(version, 11)) + L".");
    minor = serverMinor >= 8 ? 8 : serverMinor == 7 ? 7 : 3;
    char reply[13];
    std::snprintf(reply, sizeof(reply), "RFB 003.%03d\n", minor);
    out->sendMessage(std::string(reply, 12));

    UINT32 type = 0;
    if (minor == 3) {
      type = in->readU32();
      if (type == 0)
        throw RfbException(L"The server refused the connection: " +
                           CleanText(readText(CoreLimits::kMaxText, L"The failure reason")));
      if (type != kSecNone && type != kSecVnc)
        throw RfbException(L"Unsupported security type " + std::to_wstring(type) + L".");
    } else {
      UINT8 count = in->readU8();
      if (count == 0)
        throw RfbException(L"The server refused the connection: " +
                           CleanText(readText(CoreLimits::kMaxText, L"The failure reason")));
      std::vector<UINT8> offered(count);
      in->readFully(offered.data(), count);
      bool wantsPassword = false;
      for (UINT8 t : offered) {
        if (t == kSecVnc && !caps.authHandler(kSecVnc)) {
          wantsPassword = true;
          continue;
        }
        if (t == kSecNone || t == kSecVnc || t == kSecTight) {
          type = t;
          break;
        }
      }
      if (type == 0 && wantsPassword) throw AuthException(0, L"The server requires a password.");
      if (type == 0) throw RfbException(L"The server offers no supported security type.");
      out->sendMessage(std::string(1, static_cast<char>(type)));
    }

    bool tight = false;  // kSecTight: the server's init ends with capability lists
    if (type == kSecNone) {
      if (minor >= 8) readSecurityResult(true);
    } else if (type == kSecVnc) {
      runAuth(kSecVnc);
      readSecurityResult(false);
    } else {
      tight = true;
      std::vector<Capability> tunnels = readCaps(in->readU32());
      if (!tunnels.empty()) {
        auto it = std::find_if(tunnels.begin(), tunnels.end(), [](const Capability& c) {
          return c.code == 0 && c.is(kVendorTight, kNameNoTunnel);
        });
        if (it == tunnels.end()) throw RfbException(L"The server requires an unsupported tunnel.");
        std::string m;
        Put32(&m, 0);
        out->sendMessage(m);
      }
      std::vector<Capability> auths = readCaps(in->readU32());
      UINT32 chosen = kSecNone;
      if (!auths.empty()) {
        chosen = 0;
        for (const Capability& c : auths) {
          if (std::memcmp(c.vendor, kVendorStandard, 4) != 0) continue;
          if (c.code == kSecNone || (c.code == kSecVnc && caps.authHandler(kSecVnc))) {
            chosen = c.code;
            break;
          }
        }
        if (chosen == 0) throw AuthException(0, L"The server offers no supported authentication.");
        std::string m;
        Put32(&m, chosen);
        out->sendMessage(m);
      }
      runAuth(chosen);
      if (chosen != kSecNone || minor >= 8) readSecurityResult(chosen == kSecNone);
    }

    out->sendMessage(std::string(1, shared ? 1 : 0));
    int w = in->readU16(), h = in->readU16();
    unsigned char serverFormat[16];
    in->readFully(serverFormat, 16);
    readText(CoreLimits::kMaxText, L"The desktop name");
    if (tight) {
      UINT16 nServer = in->readU16(), nClient = in->readU16(), nEnc = in->readU16();
      in->readU16();
      std::vector<Capability> s = readCaps(nServer), c = readCaps(nClient), e = readCaps(nEnc);
      caps.setServerCaps(std::move(s), std::move(c), std::move(e));
    }
    resize(w, h, false);  // announced once the session is connected
  }

  void resize(int w, int h, bool announce = true) {
    if (w <= 0 || h <= 0 || w > CoreLimits::kMaxDimension || h > CoreLimits::kMaxDimension ||
        static_cast<UINT64>(w) * h > CoreLimits::kMaxPixels)
      throw RfbException(L"The server's framebuffer size " + std::to_wstring(w) + L"x" +
                         std::to_wstring(h) + L" is not acceptable.");
    {
      AutoLock l(decoded.lock());
      if (!decoded.setProperties(w, h, sessionFormat))
        throw RfbException(L"Cannot create the framebuffer.");
    }
    if (announce) notice(Notice(Notice::kReplaced));
  }

  void readCursor(const Rect& r, PixelReader* px) {
    int w = r.width(), h = r.height();
    if (w > CoreLimits::kMaxCursor || h > CoreLimits::kMaxCursor)
      throw RfbException(L"The cursor shape is too large.");
    CursorShape shape;
    shape.width = w;
    shape.height = h;
    shape.hotX = std::min(r.left, w > 0 ? w - 1 : 0);
    shape.hotY = std::min(r.top, h > 0 ? h - 1 : 0);
    shape.pixels.resize(static_cast<size_t>(w) * h);
    for (auto& p : shape.pixels) p = px->readPixel(in.get());
    shape.mask.resize(static_cast<size_t>((w + 7) / 8) * h);
    if (!shape.mask.empty()) in->readFully(shape.mask.data(), shape.mask.size());
    Rect before, after;
    {
      AutoLock l(cursorLock);
      before = cursorRectLocked();
      cursor = std::move(shape);
      after = cursorRectLocked();
    }
    dirty(before);
    dirty(after);
  }

  Rect cursorRectLocked() const {
    return Rect::fromXYWH(cursorX - cursor.hotX, cursorY - cursor.hotY, cursor.width, cursor.height);
  }

  void moveCursor(int x, int y) {
    Rect before, after;
    {
      AutoLock l(cursorLock);
      if (x == cursorX && y == cursorY) return;
      before = cursorRectLocked();
      cursorX = x;
      cursorY = y;
      after = cursorRectLocked();
    }
    if (!before.isEmpty()) dirty(before);
    if (!after.isEmpty()) dirty(after);
  }

  void readUpdate(PixelReader* px) {
    in->readU8();
    UINT16 count = in->readU16();
    bool resized = false;
    for (UINT32 i = 0; i < count; ++i) {
      int x = in->readU16(), y = in->readU16(), w = in->readU16(), h = in->readU16();
      INT32 encoding = in->readS32();
      Rect r = Rect::fromXYWH(x, y, w, h);
      if (encoding == kPseudoLastRect) break;
      if (encoding == kPseudoDesktopSize) {
        resize(w, h);
        resized = true;
        continue;
      }
      if (encoding == kPseudoRichCursor) {
        readCursor(r, px);
        continue;
      }
      if (encoding == kPseudoPointerPos) {
        moveCursor(x, y);
        continue;
      }
      Decoder* d = decoders.find(encoding);
      if (!d) throw RfbException(L"The server used unknown encoding " + std::to_wstring(encoding) + L".");
      if (x + w > decoded.width() || y + h > decoded.height())
        throw RfbException(L"The server sent a rectangle outside the framebuffer.");
      d->decode(in.get(), &decoded, r, px);
      dirty(r);
    }
    requestUpdate(!resized);
  }

  void readLoop() {
    PixelReader px(sessionFormat);
    for (;;) {
      UINT8 type;
      try {
        type = in->readU8();
      } catch (const IOException& e) {
        if (e.endOfStream) {  // closed between messages: an orderly end
          Notice n{Notice::kDisconnected};
          n.text = e.message;
          throw n;
        }
        throw;
      }
      switch (type) {
        case 0:
          readUpdate(&px);
          break;
        case 1: {  // SetColourMapEntries: true colour only, so read and ignore
          in->readU8();
          in->readU16();
          UINT16 n = in->readU16();
          in->skip(static_cast<size_t>(n) * 6);
          break;
        }
        case 2:
          notice(Notice(Notice::kBell));
          break;
        case 3: {
          unsigned char pad[3];
          in->readFully(pad, 3);
          Notice n{Notice::kCutText};
          n.text = Latin1ToWide(readText(CoreLimits::kMaxCutText, L"The server's cut text"));
          notice(std::move(n));
          break;
        }
        default:
          throw RfbException(L"The server sent unknown message type " + std::to_wstring(type) + L".");
      }
    }
  }

  void readerMain() {
    Notice end{Notice::kError};
    try {
      conn->connect();
      events->onEstablished();
      handshake();
      // Connected comes before the first picture event: nothing is queued for the
      // notifier yet.
      connected = true;
      events->onConnected(out.get());
      notice(Notice(Notice::kReplaced));
      {
        std::string m;
        Put8(&m, 0);
        Put8(&m, 0);
        Put16(&m, 0);
        Put8(&m, sessionFormat.bpp);
        Put8(&m, sessionFormat.depth);
        Put8(&m, sessionFormat.bigEndian ? 1 : 0);
        Put8(&m, sessionFormat.trueColour ? 1 : 0);
        Put16(&m, sessionFormat.redMax);
        Put16(&m, sessionFormat.greenMax);
        Put16(&m, sessionFormat.blueMax);
        Put8(&m, sessionFormat.redShift);
        Put8(&m, sessionFormat.greenShift);
        Put8(&m, sessionFormat.blueShift);
        m.append(3, '\0');
        enqueueSend(std::move(m));
      }
      sendEncodingsIfChanged();
      requestUpdate(false);
      readLoop();
    } catch (Notice& n) {
      end = std::move(n);
    } catch (const AuthException& e) {
      end.kind = Notice::kAuthError;
      end.code = e.code;
      end.text = e.message;
    } catch (const RfbException& e) {
      end.text = e.message;
    } catch (const std::bad_alloc&) {
      end.text = L"Out of memory.";
    } catch (...) {
      end.text = L"Unexpected failure in the connection.";
    }
    if (stopping) {
      end = Notice(Notice::kDisconnected);
      end.text = L"The connection was closed.";
    }
    connected = false;
    conn->closeIfCurrent(connGeneration);
    {
      AutoLock l(queueLock);
      senderDone = true;
    }
    WakeConditionVariable(&sendReady);
    notice(std::move(end));
    stopping = true;  // the session is over: a later start must not close a new binding
  }

  void senderMain() {
    for (;;) {
      std::string m;
      {
        AutoLock l(queueLock);
        while (sendQueue.empty() && !senderDone) SleepConditionVariableCS(&sendReady, queueLock.native(), INFINITE);
        if (senderDone) return;
        m = std::move(sendQueue.front());
        sendQueue.pop_front();
      }
      try {
        out->sendMessage(m);
      } catch (...) {
        conn->closeIfCurrent(connGeneration);  // the reader notices and reports
        AutoLock l(queueLock);
        senderDone = true;
        return;
      }
    }
  }

  // Copies r from the decoded picture into the shown one and draws the cursor over it.
  void present(const Rect& area) {
    AutoLock ls(shown.lock());
    AutoLock ld(decoded.lock());
    Rect r = area.intersection(shown.bounds()).intersection(decoded.bounds());
    if (r.isEmpty()) return;
    shown.copyFrom(r, decoded, r.left, r.top);
    AutoLock lc(cursorLock);
    bool draw;
    {
      AutoLock lo(optionsLock);
      draw = !ignoreCursor && cursorShapes;
    }
    if (!draw || cursor.width == 0) return;
    Rect c = cursorRectLocked();
    Rect hit = c.intersection(r);
    for (int y = hit.top; y < hit.bottom; ++y)
      for (int x = hit.left; x < hit.right; ++x)
        if (cursor.opaque(x - c.left, y - c.top))
          shown.row(y)[x] = cursor.pixels[static_cast<size_t>(y - c.top) * cursor.width + (x - c.left)];
  }

  void notifierMain() {
    for (;;) {
      std::deque<Notice> batch;
      {
        AutoLock l(queueLock);
        while (notices.empty()) SleepConditionVariableCS(&noticeReady, queueLock.native(), INFINITE);
        batch.swap(notices);
      }
      std::vector<Rect> pending;
      auto flush = [&]() {
        // Merge overlapping rectangles so each area is announced once.
        for (bool merged = true; merged;) {
          merged = false;
          for (size_t i = 0; i < pending.size() && !merged; ++i)
            for (size_t j = i + 1; j < pending.size() && !merged; ++j)
              if (pending[i].intersects(pending[j])) {
                pending[i] = pending[i].unionWith(pending[j]);
                pending.erase(pending.begin() + static_cast<long>(j));
                merged = true;
              }
        }
        for (const Rect& r : pending) {
          present(r);
          Rect c = r.intersection(shown.bounds());
          if (!c.isEmpty()) events->onFrameBufferUpdate(&shown, c);
        }
        pending.clear();
      };
      for (Notice& n : batch) {
        try {
          switch (n.kind) {
            case Notice::kDirty:
              pending.push_back(n.rect);
              if (pending.size() > 64) flush();
              break;
            case Notice::kReplaced: {
              flush();
              {
                AutoLock ls(shown.lock());
                AutoLock ld(decoded.lock());
                shown.setProperties(decoded.width(), decoded.height(), decoded.format());
              }
              events->onFrameBufferPropChange(&shown);
              pending.push_back(shown.bounds());
              break;
            }
            case Notice::kBell:
              flush();
              events->onBell();
              break;
            case Notice::kCutText:
              flush();
              events->onCutText(n.text);
              break;
            case Notice::kDisconnected:
              flush();
              events->onDisconnected(n.text);
              return;
            case Notice::kAuthError:
              flush();
              events->onAuthError(n.code, n.text);
              return;
            case Notice::kError:
              flush();
              events->onError(n.text);
              return;
          }
        } catch (...) {
          // A receiver's failure must not end the notifier before the final event.
        }
      }
      try {
        flush();
      } catch (...) {
      }
    }
  }

  template <typename F>
  void spawn(std::thread* t, F f) {
    *t = std::thread([this, f]() {
      try {
        (this->*f)();
      } catch (...) {
      }
    });
  }
};

RemoteViewerCore::RemoteViewerCore() : impl_(new Impl) {}

RemoteViewerCore::~RemoteViewerCore() {
  stop();
  waitForThreads();
}

void RemoteViewerCore::start(TcpConnection* connection, CoreEventsAdapter* events, bool sharedFlag) {
  Impl& d = *impl_;
  // A session still running is ended first. One that was stopped is only joined: its
  // connection may have been bound afresh for this start and must stay open.
  if (!d.stopping) stop();
  waitForThreads();
  d.conn = connection;
  d.connGeneration = connection->generation();
  d.events = events;
  d.shared = sharedFlag;
  d.stopping = false;
  d.connected = false;
  d.in = std::make_unique<RfbInputStream>(connection);
  d.out = std::make_unique<RfbOutputStream>(connection);
  {
    AutoLock l(d.optionsLock);
    d.sessionFormat = d.pixelFormat;
    d.sentEncodings.clear();
  }
  {
    AutoLock l(d.cursorLock);
    d.cursor = CursorShape();
    d.cursorX = d.cursorY = 0;
  }
  {
    AutoLock l(d.queueLock);
    d.sendQueue.clear();
    d.notices.clear();
    d.senderDone = false;
  }
  d.decoders.resetAll();
  d.spawn(&d.notifier, &Impl::notifierMain);
  d.spawn(&d.sender, &Impl::senderMain);
  d.spawn(&d.reader, &Impl::readerMain);
}

void RemoteViewerCore::stop() {
  Impl& d = *impl_;
  d.stopping = true;
  if (d.conn) d.conn->close();
  WakeConditionVariable(&d.sendReady);
}

void RemoteViewerCore::waitForThreads() {
  Impl& d = *impl_;
  for (std::thread* t : {&d.reader, &d.sender, &d.notifier}) {
    // An event receiver on a core thread cannot wait for itself; its owner joins later.
    if (t->joinable() && t->get_id() != std::this_thread::get_id()) t->join();
  }
}

CapabilitiesManager* RemoteViewerCore::capabilities() { return &impl_->caps; }

void RemoteViewerCore::setPixelFormat(const PixelFormat& format) {
  if (!format.isSupported()) return;
  AutoLock l(impl_->optionsLock);
  impl_->pixelFormat = format;
}

void RemoteViewerCore::allowCopyRect(bool allow) {
  {
    AutoLock l(impl_->optionsLock);
    impl_->copyRect = allow;
  }
  impl_->sendEncodingsIfChanged();
}

void RemoteViewerCore::setPreferredEncoding(INT32 encoding) {
  {
    AutoLock l(impl_->optionsLock);
    impl_->preferred = encoding;
  }
  impl_->sendEncodingsIfChanged();
}

void RemoteViewerCore::enableCursorShapeUpdates(bool enable) {
  {
    AutoLock l(impl_->optionsLock);
    impl_->cursorShapes = enable;
  }
  impl_->sendEncodingsIfChanged();
}

void RemoteViewerCore::ignoreCursorShapeUpdates(bool ignore) {
  AutoLock l(impl_->optionsLock);
  impl_->ignoreCursor = ignore;
}

void RemoteViewerCore::setCompressionLevel(int level) {
  {
    AutoLock l(impl_->optionsLock);
    impl_->compression = level;
  }
  impl_->sendEncodingsIfChanged();
}

void RemoteViewerCore::setJpegQualityLevel(int level) {
  AutoLock l(impl_->optionsLock);
  impl_->jpegQuality = level;
}

void RemoteViewerCore::sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y) {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  std::string m;
  Put8(&m, 5);
  Put8(&m, mask);
  Put16(&m, x);
  Put16(&m, y);
  impl_->enqueueSend(std::move(m));
  impl_->moveCursor(x, y);  // the drawn cursor follows the local pointer at once
}

void RemoteViewerCore::sendKeyboardEvent(bool down, UINT32 keysym) {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  std::string m;
  Put8(&m, 4);
  Put8(&m, down ? 1 : 0);
  Put16(&m, 0);
  Put32(&m, keysym);
  impl_->enqueueSend(std::move(m));
}

void RemoteViewerCore::sendCutTextEvent(const std::wstring& text) {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  std::string latin1;
  for (wchar_t c : text)
    if (static_cast<unsigned>(c) <= 0xFF) latin1.push_back(static_cast<char>(c));
  std::string m;
  Put8(&m, 6);
  m.append(3, '\0');
  Put32(&m, static_cast<UINT32>(latin1.size()));
  m += latin1;
  impl_->enqueueSend(std::move(m));
}

void RemoteViewerCore::refreshFrameBuffer() {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  impl_->requestUpdate(false);
}

int RemoteViewerCore::threadCountForTesting() const {
  int n = 0;
  for (const std::thread* t : {&impl_->reader, &impl_->sender, &impl_->notifier}) n += t->joinable();
  return n;
}

std::vector<INT32> RemoteViewerCore::encodingListForTesting() const { return impl_->encodingList(); }

}  // namespace rfb
