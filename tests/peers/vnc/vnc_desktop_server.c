/* A VNC server for the viewer's tests, built on the host with libvncserver: it serves a
 * picture that looks like a small desktop (background, icons, a window, a taskbar) with an
 * arrow cursor sent as a cursor shape, on 127.0.0.1 only.
 *   --port N --lifetime S [--password P] [--close-after-ms M]
 * With --close-after-ms every client is closed that long after it connected.
 * Stops by itself after --lifetime seconds. */
#include <rfb/rfb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

static rfbScreenInfoPtr screen;
static const int width = 640, height = 400;
/* Milliseconds a client may stay connected; a negative value turns this off, and 0 closes a client
   on the main loop's next pass. */
static long closeAfterMs = -1;

/* Takes 0xRRGGBB and packs it with the screen's own shifts, so callers need not know the channel
   order. Points outside the picture are dropped. The screen and its frame buffer must exist first. */
static void setPixel(int x, int y, unsigned rgb) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  rfbPixelFormat* f = &screen->serverFormat;
  uint32_t v = (((rgb >> 16) & 255) << f->redShift) | (((rgb >> 8) & 255) << f->greenShift) |
               ((rgb & 255) << f->blueShift);
  ((uint32_t*)screen->frameBuffer)[y * width + x] = v;
}

/* The right and bottom edges are exclusive: rows 60 to 86 paint 26 rows, 60 through 85. */
static void fill(int x0, int y0, int x1, int y1, unsigned rgb) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) setPixel(x, y, rgb);
}

static void drawDesktop(void) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      /* Integer steps keep each channel within a byte: green runs from 60 to 149 down the picture,
         blue from 120 to 219 across it. */
      unsigned g = 60 + y * 90 / height, b = 120 + x * 100 / width;
      setPixel(x, y, (20u << 16) | (g << 8) | b);
    }
  static const unsigned icons[] = {0xf2c94c, 0x6fcf97, 0xeb5757, 0xbb6bd9};
  for (int i = 0; i < 4; ++i) {
    fill(24, 24 + i * 70, 64, 64 + i * 70, icons[i]);
    fill(22, 70 + i * 70, 66, 76 + i * 70, 0xe0e0e0); /* the icon's caption */
  }
  fill(150, 60, 560, 300, 0xf4f4f4); /* a window */
  fill(150, 60, 560, 86, 0x2f80ed);  /* its title bar */
  fill(530, 66, 552, 80, 0xeb5757);  /* its close box */
  /* Each line is 35 pixels shorter than the one above: the first ends at x 470, the sixth at 295. */
  for (int i = 0; i < 6; ++i)
    fill(170, 100 + i * 28, 170 + 300 - i * 35, 114 + i * 28, 0x9aa5b1); /* lines */
  fill(0, height - 32, width, height, 0x1b2a3a);                         /* taskbar */
  fill(8, height - 26, 80, height - 6, 0x2f80ed);                        /* start button */
}

static rfbCursorPtr arrowCursor(void) {
  /* 17 rows of 12 characters, matching the size given to rfbMakeXCursor: 'x' is outline, '.' is
     inside and a blank is transparent. A row of another length would shift all rows after it. */
  static char shape[] =
      "x           "
      "xx          "
      "x.x         "
      "x..x        "
      "x...x       "
      "x....x      "
      "x.....x     "
      "x......x    "
      "x.......x   "
      "x........x  "
      "x.....xxxxx "
      "x..x..x     "
      "x.x x..x    "
      "xx  x..x    "
      "x    x..x   "
      "     x..x   "
      "      xx    ";
  static char source[sizeof shape], mask[sizeof shape];
  for (size_t i = 0; i < sizeof shape; ++i) {
    /* A '.' becomes blank in the source but 'x' in the mask, so it is drawn in the background
       colour; the closing zero is kept in both. */
    source[i] = shape[i] == 'x' ? 'x' : (shape[i] == '.' ? ' ' : shape[i]);
    mask[i] = shape[i] == ' ' ? ' ' : (shape[i] ? 'x' : 0);
  }
  rfbCursorPtr c = rfbMakeXCursor(12, 17, source, mask);
  c->xhot = 0;
  c->yhot = 0;
  c->foreRed = c->foreGreen = c->foreBlue = 0;      /* outline black */
  c->backRed = c->backGreen = c->backBlue = 0xffff; /* inside white */
  /* The colours must be set before this call, which computes the cursor's pixels from them. */
  rfbMakeRichCursorFromXCursor(screen, c);
  return c;
}

static long nowMs(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

static enum rfbNewClientAction onNewClient(rfbClientPtr cl) {
  long* start = malloc(sizeof(long));
  *start = nowMs();
  /* The connect time travels with the client, so the main loop can work out each client's age. */
  cl->clientData = start;
  return RFB_CLIENT_ACCEPT;
}

int main(int argc, char** argv) {
  int port = 0, lifetime = 600;
  const char* password = NULL;
  /* Options are read in pairs: an unknown name is skipped with its value, and a last name without
     a value is ignored. */
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--port"))
      port = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--password"))
      password = argv[i + 1];
    else if (!strcmp(argv[i], "--lifetime"))
      lifetime = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--close-after-ms"))
      closeAfterMs = atol(argv[i + 1]);
  }
  /* A missing port and one that atoi reads as 0 both end here. */
  if (!port) {
    fprintf(
        stderr,
        "usage: vnc_desktop_server --port N [--password P] [--lifetime S] [--close-after-ms M]\n");
    return 2;
  }
  /* The 4 bytes per pixel must agree with the 32-bit writes in setPixel and with the buffer
     allocated next. */
  screen = rfbGetScreen(&argc, argv, width, height, 8, 3, 4);
  screen->frameBuffer = calloc((size_t)width * height, 4);
  screen->port = port;
  screen->ipv6port = 0;
  screen->listenInterface = htonl(INADDR_LOOPBACK);
  screen->alwaysShared = TRUE;
  screen->newClientHook = onNewClient;
  /* Drawn after the buffer exists and before the server starts, so the first client gets the
     finished picture. */
  drawDesktop();
  rfbSetCursor(screen, arrowCursor());
  /* The second entry stays null and ends the list that rfbCheckPasswordByList walks. */
  static const char* passwords[2];
  if (password) {
    passwords[0] = password;
    screen->authPasswdData = (void*)passwords;
    screen->passwordCheck = rfbCheckPasswordByList;
  }
  rfbInitServer(screen);
  time_t end = time(NULL) + lifetime;
  while (time(NULL) < end && rfbIsActive(screen)) {
    /* Waits at most 20000 microseconds for events, so the lifetime and the clients' ages are
       checked even when nothing arrives. With a limit of 500, a client that connected at 1000 ms
       is closed on the first pass at or after 1500 ms. */
    rfbProcessEvents(screen, 20000);
    if (closeAfterMs >= 0) {
      rfbClientIteratorPtr it = rfbGetClientIterator(screen);
      rfbClientPtr cl;
      while ((cl = rfbClientIteratorNext(it)) != NULL)
        if (cl->clientData && nowMs() - *(long*)cl->clientData >= closeAfterMs) rfbCloseClient(cl);
      rfbReleaseClientIterator(it);
    }
  }
  rfbShutdownServer(screen, TRUE);
  return 0;
}
