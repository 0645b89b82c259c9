/*
 * Turns the server's byte stream into changes of the decoded picture and the cursor, and into
 * notices for the notifier. run() reads a type byte and picks the handling; readUpdate() hands
 * pixel rectangles to a decoder and treats size and cursor rectangles itself. Nothing in the
 * stream marks where a message starts, so each one is consumed to its exact end even when its
 * content is ignored. Errors leave run() as exceptions.
 */
#include "platform/rfb/message_reader.h"

#include <algorithm>
#include <utility>

#include "platform/rfb/remote_viewer_core.h"

namespace rfb {

std::wstring Latin1ToWide(const std::string& bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  // Going through unsigned char avoids sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
  for (unsigned char c : bytes) out.push_back(static_cast<wchar_t>(c));
  return out;
}

MessageReader::MessageReader(RfbInputStream* in, DecoderTable* decoders, FrameBuffer* decoded,
                             RemoteCursor* cursor, Notifier* notifier, const PixelFormat& format,
                             std::function<void(bool)> requestUpdate,
                             const std::atomic<bool>* stopping)
    : in_(in),
      decoders_(decoders),
      decoded_(decoded),
      cursor_(cursor),
      notifier_(notifier),
      format_(format),
      px_(format),
      requestUpdate_(std::move(requestUpdate)),
      stopping_(stopping) {}

void MessageReader::checkSize(int w, int h) {
  // The product is taken in 64 bits so that it cannot overflow before it is compared.
  if (w <= 0 || h <= 0 || w > CoreLimits::kMaxDimension || h > CoreLimits::kMaxDimension ||
      static_cast<UINT64>(w) * h > CoreLimits::kMaxPixels)
    throw RfbException(L"The server's framebuffer size " + std::to_wstring(w) + L"x" +
                       std::to_wstring(h) + L" is not acceptable.");
}

void MessageReader::resize(int w, int h, bool announce) {
  checkSize(w, h);
  // Making a picture of hundreds of megabytes is the reader's longest step without a read:
  // a stop is looked at on both sides of it.
  if (*stopping_) throw RfbException(L"The connection was closed.");
  {
    // The notifier reads the size and pixels under this same lock, so it never sees a half-made
    // picture.
    AutoLock l(decoded_->lock());
    if (!decoded_->setProperties(w, h, format_)) throw RfbException(NoMemoryForPictureText(w, h));
  }
  if (*stopping_) throw RfbException(L"The connection was closed.");
  if (announce) notifier_->replaced();
}

void MessageReader::readCursor(const Rect& r) {
  int w = r.width(), h = r.height();
  // Checked before anything is allocated, as the 16-bit fields allow up to 65535 each way.
  if (w > CoreLimits::kMaxCursor || h > CoreLimits::kMaxCursor)
    throw RfbException(L"The cursor shape is too large.");
  CursorShape shape;
  shape.width = w;
  shape.height = h;
  // The hot spot arrives as the rectangle's position and is clamped into the shape: x 20 with
  // width 16 gives 15, and an empty shape gives 0.
  shape.hotX = std::min(r.left, w > 0 ? w - 1 : 0);
  shape.hotY = std::min(r.top, h > 0 ? h - 1 : 0);
  shape.pixels.resize(static_cast<size_t>(w) * h);
  for (auto& p : shape.pixels) p = px_.readPixel(in_);
  // Mask rows are padded to whole bytes: 17 pixels take 3 bytes, so a 17x10 shape has 30.
  shape.mask.resize(static_cast<size_t>((w + 7) / 8) * h);
  if (!shape.mask.empty()) in_->readFully(shape.mask.data(), shape.mask.size());
  Rect before, after;
  cursor_->setShape(std::move(shape), &before, &after);
  // The old area is redrawn too, or the previous shape would stay on the shown picture.
  notifier_->dirty(before);
  notifier_->dirty(after);
}

void MessageReader::moveCursor(int x, int y) {
  Rect before, after;
  if (!cursor_->moveTo(x, y, &before, &after)) return;
  notifier_->dirty(before);
  notifier_->dirty(after);
}

void MessageReader::readUpdate() {
  in_->readU8();
  UINT16 count = in_->readU16();
  // A new size is applied before the next pixel rectangle or at the end: each allocates
  // whole pictures, so one update may do it once.
  bool resized = false, resizeWaiting = false;
  int newWidth = 0, newHeight = 0;
  auto applyResize = [&]() {
    if (!resizeWaiting) return;
    // Sizes in a row replace each other, so 800x600 then 1024x768 makes one picture; a size after
    // pixels that already followed a resize ends here.
    if (resized) throw RfbException(L"The server resized the desktop twice in one update.");
    resize(newWidth, newHeight, true);
    resized = true;
    resizeWaiting = false;
  };
  for (UINT32 i = 0; i < count; ++i) {
    if (*stopping_) throw RfbException(L"The connection was closed.");
    int x = in_->readU16(), y = in_->readU16(), w = in_->readU16(), h = in_->readU16();
    INT32 encoding = in_->readS32();
    Rect r = Rect::fromXYWH(x, y, w, h);
    // Ends the update early, whatever count announced.
    if (encoding == kPseudoLastRect) break;
    if (encoding == kPseudoDesktopSize) {
      checkSize(w, h);
      newWidth = w;
      newHeight = h;
      resizeWaiting = true;
      continue;
    }
    if (encoding == kPseudoRichCursor) {
      readCursor(r);
      continue;
    }
    if (encoding == kPseudoPointerPos) {
      moveCursor(x, y);
      continue;
    }
    // Must precede the bounds check: the rectangle is meant for the new size.
    applyResize();
    Decoder* d = decoders_->find(encoding);
    if (!d)
      throw RfbException(L"The server used unknown encoding " + std::to_wstring(encoding) + L".");
    if (x + w > decoded_->width() || y + h > decoded_->height())
      throw RfbException(L"The server sent a rectangle outside the framebuffer.");
    d->decode(in_, decoded_, r, &px_);
    notifier_->dirty(r);
  }
  // Covers a size with no pixel rectangle after it.
  applyResize();
  // A resized picture starts out black, so the whole of it is requested; otherwise changes are
  // enough.
  requestUpdate_(!resized);
}

std::wstring MessageReader::run() {
  for (;;) {
    UINT8 type;
    try {
      type = in_->readU8();
    } catch (const IOException& e) {
      // Only the type byte is read inside this try, so a stream ending in mid-message still leaves
      // as an exception.
      if (e.endOfStream) return e.message;  // closed between messages: an orderly end
      throw;
    }
    switch (type) {
      case 0:
        readUpdate();
        break;
      case 1: {  // SetColourMapEntries: true colour only, so read and ignore
        in_->readU8();
        in_->readU16();
        UINT16 n = in_->readU16();
        // Six bytes per entry, so 256 entries skip 1536.
        in_->skip(static_cast<size_t>(n) * 6);
        break;
      }
      case 2:
        notifier_->bell();
        break;
      case 3: {
        unsigned char pad[3];
        in_->readFully(pad, 3);
        UINT32 n = in_->readU32();
        if (n > CoreLimits::kMaxCutText) throw RfbException(L"The server's cut text is too long.");
        std::string text(n, '\0');
        if (n) in_->readFully(&text[0], n);
        notifier_->cutText(Latin1ToWide(text));
        break;
      }
      default:
        throw RfbException(L"The server sent unknown message type " + std::to_wstring(type) + L".");
    }
  }
}

}  // namespace rfb
