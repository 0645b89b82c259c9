/* A VNC server for the engine's tests, built on the host with libvncserver.
 *
 * Serves a known picture on 127.0.0.1 and changes it when the client presses keys:
 *   F1 (0xffbe): draw a new block and CopyRect a region    F2: resize the desktop
 *   F3: bell    F4: server cut text (Latin-1)    F5: log the client's pixel format and encodings
 * Every picture it serves is dumped to <dir>/fb.raw (u32 step, width, height, then
 * 0x00RRGGBB per pixel, little-endian), written to a temporary file and renamed.
 * Received keys, pointer events and cut text are logged to <dir>/events.log.
 * Stops by itself after --lifetime seconds. */
#include <arpa/inet.h>
#include <rfb/rfb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static rfbScreenInfoPtr screen;
static char* dir;
static FILE* logFile;
static int step;
static int width = 200, height = 150;

static void logLine(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(logFile, fmt, ap);
  va_end(ap);
  fputc('\n', logFile);
  fflush(logFile);
}

static void setPixel(int x, int y, unsigned rgb) {
  rfbPixelFormat* f = &screen->serverFormat;
  unsigned r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  uint32_t v = (r << f->redShift) | (g << f->greenShift) | (b << f->blueShift);
  ((uint32_t*)screen->frameBuffer)[y * width + x] = v;
}

static unsigned getPixel(int x, int y) {
  rfbPixelFormat* f = &screen->serverFormat;
  uint32_t v = ((uint32_t*)screen->frameBuffer)[y * width + x];
  return (((v >> f->redShift) & 255) << 16) | (((v >> f->greenShift) & 255) << 8) |
         ((v >> f->blueShift) & 255);
}

/* A picture with flat areas, few-colour areas, gradients and noise, so that every
 * encoding uses its different forms (solid, palettes, runs, raw tiles, subrectangles). */
static void drawPattern(int seed) {
  unsigned state = 12345u + (unsigned)seed * 7919u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned rgb;
      if (x < width / 4)
        rgb = 0x204060 + seed * 0x010101; /* flat */
      else if (x < width / 2)
        rgb = ((x / 5 + y / 7) % 3 == 0) ? 0xff0000
                                         : ((x / 3) % 2 ? 0x00ff00 : 0x0000ff); /* few colours */
      else if (x < 3 * width / 4)
        rgb = ((x * 255 / width) << 16) | ((y * 255 / height) << 8) |
              ((x + y + seed) & 255); /* gradient */
      else {
        state = state * 1103515245u + 12345u;
        rgb = (state >> 8) & 0xffffff; /* noise */
      }
      if (y % 37 == 5 && x % 11 < 4) rgb = 0xffffff; /* small features on top */
      setPixel(x, y, rgb);
    }
  }
}

static void dump(void) {
  char tmp[4096], path[4096];
  snprintf(tmp, sizeof tmp, "%s/fb.raw.tmp", dir);
  snprintf(path, sizeof path, "%s/fb.raw", dir);
  FILE* f = fopen(tmp, "wb");
  if (!f) return;
  uint32_t head[3] = {(uint32_t)step, (uint32_t)width, (uint32_t)height};
  fwrite(head, 4, 3, f);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t v = getPixel(x, y);
      fwrite(&v, 4, 1, f);
    }
  fclose(f);
  rename(tmp, path);
}

static void newScreen(int w, int h, int seed) {
  char* old = screen->frameBuffer;
  width = w;
  height = h;
  char* fb = calloc((size_t)w * h, 4);
  rfbNewFramebuffer(screen, fb, w, h, 8, 3, 4);
  free(old);
  drawPattern(seed);
  rfbMarkRectAsModified(screen, 0, 0, w, h);
}

static void onKey(rfbBool down, rfbKeySym sym, rfbClientPtr cl) {
  logLine("key %d 0x%lx", down ? 1 : 0, (unsigned long)sym);
  if (!down) return;
  if (sym == 0xffbe) { /* F1 */
    ++step;
    for (int y = 10; y < 60; ++y)
      for (int x = 60; x < 130; ++x) setPixel(x, y, ((x * 3 + step) % 2) ? 0x123456 : 0xfedcba);
    rfbMarkRectAsModified(screen, 60, 10, 130, 60);
    /* CopyRect: the top-left 40x30 region moves by (+120, +100). */
    int dx = 120, dy = 100;
    for (int y = 29; y >= 0; --y)
      for (int x = 39; x >= 0; --x) setPixel(x + dx, y + dy, getPixel(x, y));
    rfbScheduleCopyRect(screen, dx, dy, dx + 40, dy + 30, dx, dy);
    dump();
  } else if (sym == 0xffbf) { /* F2 */
    ++step;
    newScreen(160, 120, step);
    dump();
  } else if (sym == 0xffc0) {
    rfbSendBell(screen);
  } else if (sym == 0xffc1) {
    char text[] = "Hello\nfrom server \xe9";
    rfbSendServerCutText(screen, text, (int)strlen(text));
  } else if (sym == 0xffc2) {
    rfbPixelFormat* f = &cl->format;
    logLine("format bpp=%d depth=%d be=%d tc=%d max=%d,%d,%d shift=%d,%d,%d", f->bitsPerPixel,
            f->depth, !!f->bigEndian, !!f->trueColour, f->redMax, f->greenMax, f->blueMax,
            f->redShift, f->greenShift, f->blueShift);
    logLine("encodings preferred=%d cursor=%d pos=%d newfb=%d lastrect=%d quality=%d",
            cl->preferredEncoding, !!cl->enableCursorShapeUpdates, !!cl->enableCursorPosUpdates,
            !!cl->useNewFBSize, !!cl->enableLastRectEncoding, cl->tightQualityLevel);
  }
}

static void onPointer(int mask, int x, int y, rfbClientPtr cl) {
  logLine("pointer %d %d %d", mask, x, y);
  rfbDefaultPtrAddEvent(mask, x, y, cl);
}

static void onCutText(char* str, int len, rfbClientPtr cl) {
  char line[8192];
  int n = snprintf(line, sizeof line, "cut %d", len);
  for (int i = 0; i < len && n < (int)sizeof line - 4; ++i)
    n += snprintf(line + n, sizeof line - n, " %02x", (unsigned char)str[i]);
  logLine("%s", line);
}

static void onGone(rfbClientPtr cl) { logLine("gone"); }

static enum rfbNewClientAction onClient(rfbClientPtr cl) {
  cl->clientGoneHook = onGone;
  logLine("client");
  step = 0;
  if (width != 200 || height != 150) newScreen(200, 150, 0);
  drawPattern(0);
  rfbMarkRectAsModified(screen, 0, 0, width, height);
  dump();
  return RFB_CLIENT_ACCEPT;
}

int main(int argc, char** argv) {
  int port = 0, lifetime = 600;
  const char* password = NULL;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--port"))
      port = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--dir"))
      dir = argv[i + 1];
    else if (!strcmp(argv[i], "--password"))
      password = argv[i + 1];
    else if (!strcmp(argv[i], "--lifetime"))
      lifetime = atoi(argv[i + 1]);
  }
  if (!port || !dir) {
    fprintf(stderr, "usage: vnc_test_server --port N --dir D [--password P] [--lifetime S]\n");
    return 2;
  }
  char path[4096];
  snprintf(path, sizeof path, "%s/events.log", dir);
  logFile = fopen(path, "w");
  if (!logFile) return 1;
  int zero = 0;
  screen = rfbGetScreen(&zero, NULL, width, height, 8, 3, 4);
  screen->frameBuffer = calloc((size_t)width * height, 4);
  screen->port = port;
  screen->ipv6port = 0;
  screen->autoPort = FALSE;
  screen->listenInterface = htonl(INADDR_LOOPBACK);
  screen->httpDir = NULL;
  screen->alwaysShared = TRUE;
  screen->cursor = NULL; /* no server-side cursor drawn into the picture */
  screen->kbdAddEvent = onKey;
  screen->ptrAddEvent = onPointer;
  screen->setXCutText = onCutText;
  screen->newClientHook = onClient;
  screen->deferUpdateTime = 0;
  static const char* passwords[2];
  if (password) {
    passwords[0] = password;
    screen->authPasswdData = (void*)passwords;
    screen->passwordCheck = rfbCheckPasswordByList;
  }
  drawPattern(0);
  rfbInitServer(screen);
  if (screen->listenSock < 0) return 1;
  logLine("ready");
  time_t end = time(NULL) + lifetime;
  while (time(NULL) < end) rfbProcessEvents(screen, 20000);
  rfbShutdownServer(screen, TRUE);
  return 0;
}
