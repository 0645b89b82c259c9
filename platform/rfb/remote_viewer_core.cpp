// The core wires its units together: the handshake and the message reader run on the
// reader thread, the sender and the notifier on their own threads.
#include "platform/rfb/remote_viewer_core.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include "platform/rfb/client_messages.h"
#include "platform/rfb/decoders.h"
#include "platform/rfb/handshake.h"
#include "platform/rfb/message_reader.h"
#include "platform/rfb/message_sender.h"
#include "platform/rfb/notifier.h"
#include "platform/rfb/remote_cursor.h"

namespace rfb {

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

  // Session (valid between start and the reader's end). The connection is borrowed only
  // while the session runs: its owner may destroy it once the session has ended.
  LocalMutex connLock;
  TcpConnection* conn = nullptr;        // borrowed; null once the session has ended
  unsigned connGeneration = 0;          // the binding this session was started on
  CoreEventsAdapter* events = nullptr;  // borrowed
  bool shared = true;
  std::unique_ptr<RfbInputStream> in;
  std::unique_ptr<RfbOutputStream> out;
  std::atomic<bool> stopping{true};  // true while no session runs
  std::atomic<bool> connected{false};
  PixelFormat sessionFormat;
  DWORD handshakeStepMs = 30000;
  LocalMutex failureLock;
  std::wstring failure;                 // why the notifier ended the session; empty when it did not
  std::function<void()> readerEndHook;  // for tests

  FrameBuffer decoded;  // written by the reader
  RemoteCursor cursor;
  MessageSender sender;
  Notifier notifier{&decoded, &cursor};
  CoreThread reader;

  std::vector<INT32> encodingList() {
    AutoLock l(optionsLock);
    std::vector<INT32> list;
    if (decoders.has(preferred) && preferred != kEncodingCopyRect) list.push_back(preferred);
    if (copyRect) list.push_back(kEncodingCopyRect);
    for (INT32 e : {kEncodingZRLE, kEncodingHextile, kEncodingRRE, kEncodingRaw})
      if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
    if (compression >= 0 && compression <= 9) list.push_back(kPseudoCompressLevel0 + compression);
    if (jpegQuality >= 0 && jpegQuality <= 9) list.push_back(kPseudoQualityLevel0 + jpegQuality);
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
    try {
      sender.send(SetEncodingsMessage(list));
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
    sender.requestUpdate(incremental, w, h);
  }

  // Closes the session's binding of the connection, if the session still has one.
  void closeConnection(bool onlyIfCurrent) {
    AutoLock l(connLock);
    if (!conn) return;
    if (onlyIfCurrent)
      conn->closeIfCurrent(connGeneration);
    else
      conn->close();
  }

  // A picture the session needs could not be made: the session ends with this error, as
  // at a stop (the reader looks at the flag; a read waiting for the server is woken).
  void fail(const std::wstring& text) {
    {
      AutoLock l(failureLock);
      if (stopping || !failure.empty()) return;
      failure = text;
    }
    stopping = true;
    closeConnection(true);
  }

  std::wstring takeFailure() {
    AutoLock l(failureLock);
    std::wstring text;
    text.swap(failure);
    return text;
  }

  bool drawCursor() {
    AutoLock l(optionsLock);
    return !ignoreCursor && cursorShapes;
  }

  void readerMain(TcpConnection* connection) {
    FinalNotice end;
    try {
      connection->connect();
      events->onEstablished();
      ServerInit init = Handshake(in.get(), out.get(), &caps, shared, handshakeStepMs).run();
      MessageReader messages(
          in.get(), &decoders, &decoded, &cursor, &notifier, sessionFormat,
          [this](bool incremental) { requestUpdate(incremental); }, &stopping);
      messages.resize(init.width, init.height, false);  // announced once connected
      // Connected comes before the first picture event: nothing is queued for the
      // notifier yet.
      connected = true;
      events->onConnected(out.get());
      notifier.replaced();
      sender.send(SetPixelFormatMessage(sessionFormat));
      sendEncodingsIfChanged();
      requestUpdate(false);
      std::wstring reason = messages.run();
      end.kind = FinalNotice::kDisconnected;
      end.text = reason;
    } catch (const AuthException& e) {
      end.kind = FinalNotice::kAuthError;
      end.code = e.code;
      end.text = e.message;
    } catch (const RfbException& e) {
      end.text = e.message;
    } catch (const std::bad_alloc&) {
      end.text = L"Out of memory.";
    } catch (...) {
      end.text = L"Unexpected failure in the connection.";
    }
    const std::wstring failure = takeFailure();
    if (!failure.empty()) {
      end = FinalNotice();
      end.kind = FinalNotice::kError;
      end.text = failure;
    } else if (stopping) {
      end = FinalNotice();
      end.kind = FinalNotice::kDisconnected;
      end.text = L"The connection was closed.";
    }
    connected = false;
    if (readerEndHook) readerEndHook();
    {
      // The session is over: a later stop() or the destructor must not reach the
      // connection, which may be bound afresh or destroyed by now.
      AutoLock l(connLock);
      conn->closeIfCurrent(connGeneration);
      conn = nullptr;
    }
    sender.finish();
    notifier.finish(std::move(end));
    stopping = true;
  }
};

RemoteViewerCore::RemoteViewerCore() : impl_(new Impl) {}

RemoteViewerCore::~RemoteViewerCore() {
  stop();
  waitForThreads();
}

void RemoteViewerCore::start(TcpConnection* connection, CoreEventsAdapter* events,
                             bool sharedFlag) {
  Impl& d = *impl_;
  // A session still running is ended first. One that was stopped is only joined: its
  // connection may have been bound afresh for this start and must stay open.
  if (!d.stopping) stop();
  waitForThreads();
  {
    AutoLock l(d.connLock);
    d.conn = connection;
    d.connGeneration = connection->generation();
  }
  d.events = events;
  d.shared = sharedFlag;
  d.stopping = false;
  d.connected = false;
  d.in = std::make_unique<RfbInputStream>(connection);
  d.in->setStopFlag(&d.stopping);
  d.out = std::make_unique<RfbOutputStream>(connection);
  {
    AutoLock l(d.optionsLock);
    d.sessionFormat = d.pixelFormat;
    d.sentEncodings.clear();
  }
  d.cursor.reset();
  d.decoders.resetAll();
  d.takeFailure();
  d.notifier.start(
      events, [&d]() { return d.drawCursor(); }, [&d](const std::wstring& text) { d.fail(text); });
  d.sender.start(d.out.get(), [&d]() { d.closeConnection(true); });
  d.reader.start([&d, connection]() { d.readerMain(connection); });
}

void RemoteViewerCore::stop() {
  Impl& d = *impl_;
  d.stopping = true;
  // Queued work is dropped: only the final event is still delivered.
  d.notifier.abandon();
  d.sender.finish();
  d.closeConnection(false);
}

void RemoteViewerCore::waitForThreads() {
  Impl& d = *impl_;
  // An event receiver on a core thread cannot wait for itself; its owner joins later.
  d.reader.join();
  d.sender.thread().join();
  d.notifier.thread().join();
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

void RemoteViewerCore::setHandshakeStepTimeoutForTesting(DWORD ms) { impl_->handshakeStepMs = ms; }

void RemoteViewerCore::setReaderEndHookForTesting(std::function<void()> hook) {
  impl_->readerEndHook = std::move(hook);
}

size_t RemoteViewerCore::queuedWorkForTesting() const {
  return impl_->sender.queuedForTesting() + impl_->notifier.waitingForTesting();
}

void RemoteViewerCore::sendPointerEvent(UINT8 mask, UINT16 x, UINT16 y) {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  impl_->sender.send(PointerEventMessage(mask, x, y));
  // The drawn cursor follows the local pointer at once.
  Rect before, after;
  if (impl_->cursor.moveTo(x, y, &before, &after)) {
    impl_->notifier.dirty(before);
    impl_->notifier.dirty(after);
  }
}

void RemoteViewerCore::sendKeyboardEvent(bool down, UINT32 keysym) {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  impl_->sender.send(KeyEventMessage(down, keysym));
}

void RemoteViewerCore::sendCutTextEvent(const std::wstring& text) {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  impl_->sender.send(CutTextMessage(text));
}

void RemoteViewerCore::refreshFrameBuffer() {
  if (!impl_->connected) throw RfbException(L"Not connected.");
  impl_->requestUpdate(false);
}

int RemoteViewerCore::threadCountForTesting() const {
  Impl& d = *impl_;
  return d.reader.started() + d.sender.thread().started() + d.notifier.thread().started();
}

int RemoteViewerCore::runningThreadsForTesting() { return CoreThread::runningForTesting(); }

std::vector<INT32> RemoteViewerCore::encodingListForTesting() const {
  return impl_->encodingList();
}

}  // namespace rfb
