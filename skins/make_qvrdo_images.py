#!/usr/bin/env python3
"""Draws qvrdo's skin pictures (skins/qvrdo/images) and its program icon (rdo/qvrdo/qvrdo.ico).

make_qvrdo_images.py
The pictures are plain anti-aliased shapes drawn with the shared skin's helpers, so that the skin
carries no picture of unknown origin. Run it again after changing a shape and commit the files.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_images import (Pixels, arc, clamp, disc, fill_round_rect, line,  # noqa: E402
                                round_rect_distance, WHITE)

HERE = os.path.dirname(os.path.abspath(__file__))
BLUE = 0xFF2B79D0
GREEN = 0xFF3EC258
ORANGE = 0xFFF5A623
GREY = 0xFF999999
DARK = 0xFF333333


def rect_outline(p, l, t, r, b, width, color):
    line(p, l, t, r, t, width, color)
    line(p, r, t, r, b, width, color)
    line(p, r, b, l, b, width, color)
    line(p, l, b, l, t, width, color)


def monitor(p, ox, oy, s, color, screen=WHITE):
    """A monitor glyph in an s x s box."""
    fill_round_rect(p, int(ox + s * 0.12), int(oy + s * 0.18), int(s * 0.76), int(s * 0.52), max(1, s // 16), color)
    fill_round_rect(p, int(ox + s * 0.18), int(oy + s * 0.24), int(s * 0.64), int(s * 0.40), 1, screen)
    line(p, ox + s * 0.5, oy + s * 0.70, ox + s * 0.5, oy + s * 0.80, max(1.2, s * 0.07), color)
    line(p, ox + s * 0.32, oy + s * 0.82, ox + s * 0.68, oy + s * 0.82, max(1.2, s * 0.07), color)


def kind_glyph(p, ox, oy, s, kind, color, back):
    """RDP: a window; SSH: a prompt; VNC: an eye-like screen."""
    disc(p, ox + s / 2, oy + s / 2, s / 2 - 0.5, back)
    c = s / 2.0
    w = max(1.2, s * 0.07)
    if kind == "rdp":
        l, t, r, b = ox + s * 0.27, oy + s * 0.30, ox + s * 0.73, oy + s * 0.70
        rect_outline(p, l, t, r, b, w, color)
        line(p, l, t + s * 0.08, r, t + s * 0.08, w * 1.6, color)
    elif kind == "ssh":
        line(p, ox + s * 0.28, oy + s * 0.34, ox + s * 0.44, oy + c, w * 1.2, color)
        line(p, ox + s * 0.44, oy + c, ox + s * 0.28, oy + s * 0.66, w * 1.2, color)
        line(p, ox + s * 0.50, oy + s * 0.68, ox + s * 0.72, oy + s * 0.68, w * 1.2, color)
    else:
        arc(p, ox + c, oy + c + s * 0.02, s * 0.26, math.pi * 1.1, math.pi * 1.9, w * 1.1, color)
        arc(p, ox + c, oy + c - s * 0.02, s * 0.26, math.pi * 0.1, math.pi * 0.9, w * 1.1, color)
        disc(p, ox + c, oy + c, s * 0.09, color)


def kind_sprite(size):
    """Two columns (muted, coloured) by three rows (RDP, SSH, VNC)."""
    p = Pixels(size * 2, size * 3)
    colours = {"rdp": BLUE, "ssh": DARK, "vnc": GREEN}
    for row, kind in enumerate(["rdp", "ssh", "vnc"]):
        kind_glyph(p, 0, row * size, size, kind, WHITE, 0xFFB8C2CC)
        kind_glyph(p, size, row * size, size, kind, WHITE, colours[kind])
    return p


def panel_background():
    """Tile background: normal and hot, 66 x 64 each, corner 20."""
    p = Pixels(132, 64)
    fill_round_rect(p, 1, 1, 64, 62, 6, 0xFFF7F9FB, 0xFFE3E8EE)
    fill_round_rect(p, 67, 1, 64, 62, 6, 0xFFFFFFFF, 0xFF7FB2EA)
    return p


def tile_add():
    p = Pixels(160, 40)
    colours = [0xFFB8C2CC, BLUE, 0xFF1E5EA6, 0xFFDDDDDD]
    for i, colour in enumerate(colours):
        ox = i * 40
        disc(p, ox + 20, 20, 19, colour)
        line(p, ox + 20, 11, ox + 20, 29, 3.0, WHITE)
        line(p, ox + 11, 20, ox + 29, 20, 3.0, WHITE)
    return p


def search_button():
    p = Pixels(56, 14)
    for i, colour in enumerate([GREY, BLUE, 0xFF1E5EA6, 0xFFCCCCCC]):
        ox = i * 14
        arc(p, ox + 6, 6, 4.2, 0, math.pi * 2, 1.6, colour, 32)
        line(p, ox + 9, 9, ox + 12.5, 12.5, 1.8, colour)
    return p


def clear_button():
    p = Pixels(64, 16)
    for i, colour in enumerate([0xFFBBBBBB, GREY, 0xFF777777, 0xFFDDDDDD]):
        ox = i * 16
        disc(p, ox + 8, 8, 6.5, colour)
        line(p, ox + 5.5, 5.5, ox + 10.5, 10.5, 1.4, WHITE)
        line(p, ox + 10.5, 5.5, ox + 5.5, 10.5, 1.4, WHITE)
    return p


def page_button():
    p = Pixels(60, 26)
    fill_round_rect(p, 0, 0, 30, 26, 4, BLUE)
    fill_round_rect(p, 30, 0, 30, 26, 4, 0xFFE9F1FB, 0xFF7FB2EA)
    return p


def paging_arrow():
    """Row 0: back (normal, hot, pushed, disabled); row 1: next; cell 0 also serves as the page
    button's normal frame."""
    p = Pixels(112, 56)
    borders = [0xFFD6DCE3, 0xFF7FB2EA, 0xFF2B79D0, 0xFFE8E8E8]
    fills = [0xFFFFFFFF, 0xFFF0F6FD, 0xFFE1E8F0, 0xFFF7F7F7]
    glyphs = [0xFF666666, BLUE, 0xFF1E5EA6, 0xFFCCCCCC]
    for row in range(2):
        for i in range(4):
            ox, oy = i * 28, row * 28
            fill_round_rect(p, ox, oy, 28, 28, 4, fills[i], borders[i])
            if row == 0:
                line(p, ox + 16, oy + 9, ox + 11, oy + 14, 1.6, glyphs[i])
                line(p, ox + 11, oy + 14, ox + 16, oy + 19, 1.6, glyphs[i])
            else:
                line(p, ox + 12, oy + 9, ox + 17, oy + 14, 1.6, glyphs[i])
                line(p, ox + 17, oy + 14, ox + 12, oy + 19, 1.6, glyphs[i])
    return p


def option_add():
    p = Pixels(96, 32)
    for i, (back, colour) in enumerate([(0, 0xFFDDE6F0), (0x33FFFFFF, WHITE), (0x55FFFFFF, WHITE)]):
        ox = i * 32
        if back:
            fill_round_rect(p, ox + 2, 2, 28, 28, 4, back)
        line(p, ox + 16, 9, ox + 16, 23, 2.0, colour)
        line(p, ox + 9, 16, ox + 23, 16, 2.0, colour)
    return p


def hide_item():
    p = Pixels(96, 32)
    for i, (back, colour) in enumerate([(0, 0xFFDDE6F0), (0x33FFFFFF, WHITE), (0x55FFFFFF, WHITE)]):
        ox = i * 32
        if back:
            fill_round_rect(p, ox + 2, 2, 28, 28, 4, back)
        line(p, ox + 10, 13, ox + 16, 19, 2.0, colour)
        line(p, ox + 16, 19, ox + 22, 13, 2.0, colour)
    return p


def warning_icon():
    p = Pixels(16, 16)
    disc(p, 8, 8, 7.5, ORANGE)
    line(p, 8, 4, 8, 9.2, 1.8, WHITE)
    disc(p, 8, 12, 1.1, WHITE)
    return p


def hot_bar():
    p = Pixels(12, 12)
    fill_round_rect(p, 0, 0, 12, 12, 4, 0xCC2B79D0)
    return p


def small_button(kind):
    p = Pixels(40, 10)
    for i, colour in enumerate([0xFFEAF2FC, WHITE, 0xFFCFE0F5, 0x88FFFFFF]):
        ox = i * 10
        if kind == "edit":
            line(p, ox + 2, 8, ox + 8, 2, 1.5, colour)
            line(p, ox + 1.5, 8.5, ox + 3.5, 8.5, 1.2, colour)
        else:
            line(p, ox + 2, 2, ox + 8, 8, 1.5, colour)
            line(p, ox + 8, 2, ox + 2, 8, 1.5, colour)
    return p


def tab_close():
    p = Pixels(48, 16)
    for i, (back, colour) in enumerate([(0, GREY), (0xFFE5E5E5, 0xFF666666), (0xFFD0D0D0, DARK)]):
        ox = i * 16
        if back:
            disc(p, ox + 8, 8, 7, back)
        line(p, ox + 5, 5, ox + 11, 11, 1.4, colour)
        line(p, ox + 11, 5, ox + 5, 11, 1.4, colour)
    return p


def search_text_icon():
    p = Pixels(20, 20)
    arc(p, 8.5, 8.5, 5, 0, math.pi * 2, 1.8, GREY, 32)
    line(p, 12.3, 12.3, 16.5, 16.5, 2.2, GREY)
    return p


def popup_shadow(reach=5, corner=6):
    size = 3 * corner + 2 * reach
    p = Pixels(size, size)
    for y in range(size):
        for x in range(size):
            d = round_rect_distance(x + 0.5, y + 0.5, reach, reach, size - reach, size - reach, 3)
            t = max(0.0, 1.0 - max(d, 0.0) / reach)
            if t > 0:
                p.blend(x, y, 0xFF000000, 0.22 * t * t)
    return p


def logo(size):
    p = Pixels(size, size)
    fill_round_rect(p, 0, 0, size, size, max(2, size // 5), BLUE)
    monitor(p, 0, 0, size, WHITE, BLUE)
    return p


def title_background():
    p = Pixels(8, 32)
    for y in range(32):
        t = y / 31.0
        r = int(0x2B + (0x23 - 0x2B) * t)
        g = int(0x79 + (0x68 - 0x79) * t)
        b = int(0xD0 + (0xB5 - 0xD0) * t)
        for x in range(8):
            p.blend(x, y, 0xFF000000 | (r << 16) | (g << 8) | b, 1.0)
    return p


def msgbox_icon(kind):
    p = Pixels(34, 34)
    colours = {"question": BLUE, "warning": ORANGE, "error": 0xFFE5484D, "info": 0xFF2DB55D}
    disc(p, 17, 17, 16, colours[kind])
    if kind == "question":
        arc(p, 17, 13, 5, math.pi * 1.05, math.pi * 2.35, 3.0, WHITE)
        line(p, 18.9, 17.3, 17, 19.3, 3.0, WHITE)
        line(p, 17, 19.3, 17, 21, 3.0, WHITE)
        disc(p, 17, 26, 2.0, WHITE)
    elif kind == "warning":
        line(p, 17, 8.5, 17, 20, 3.4, WHITE)
        disc(p, 17, 25.5, 2.1, WHITE)
    elif kind == "error":
        line(p, 11, 11, 23, 23, 3.2, WHITE)
        line(p, 23, 11, 11, 23, 3.2, WHITE)
    else:
        disc(p, 17, 9.5, 2.1, WHITE)
        line(p, 17, 14, 17, 25, 3.4, WHITE)
    return p


def link_error():
    """The error page's picture: a screen with a broken link under it."""
    p = Pixels(96, 96)
    fill_round_rect(p, 14, 12, 68, 48, 5, 0xFFB8C4D2)
    fill_round_rect(p, 19, 17, 58, 38, 2, WHITE)
    line(p, 48, 60, 48, 68, 4, 0xFFB8C4D2)
    line(p, 34, 70, 62, 70, 4, 0xFFB8C4D2)
    # Two link halves pulled apart, with a red cross between them.
    arc(p, 30, 84, 7, math.pi * 0.5, math.pi * 1.5, 3, GREY)
    line(p, 30, 77, 38, 77, 3, GREY)
    line(p, 30, 91, 38, 91, 3, GREY)
    arc(p, 66, 84, 7, -math.pi * 0.5, math.pi * 0.5, 3, GREY)
    line(p, 58, 77, 66, 77, 3, GREY)
    line(p, 58, 91, 66, 91, 3, GREY)
    line(p, 44, 80, 52, 88, 2.5, 0xFFE5484D)
    line(p, 52, 80, 44, 88, 2.5, 0xFFE5484D)
    # The broken signal on the screen.
    line(p, 30, 37, 40, 29, 3, BLUE)
    line(p, 40, 29, 47, 35, 3, BLUE)
    line(p, 51, 31, 58, 25, 3, BLUE)
    line(p, 58, 25, 66, 31, 3, BLUE)
    return p


def lzw(indices, min_size):
    """GIF's variable-width LZW, packed into 255-byte sub-blocks."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, bits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    table = {(i,): i for i in range(clear)}
    width, next_code = min_size + 1, end + 1
    emit(clear, width)
    run = ()
    for index in indices:
        grown = run + (index,)
        if grown in table:
            run = grown
            continue
        emit(table[run], width)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {(i,): i for i in range(clear)}
            width, next_code = min_size + 1, end + 1
        run = (index,)
    if run:
        emit(table[run], width)
    emit(end, width)
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks) + b"\x00"


def connect_waiting_gif(size=32, frames=8):
    """The connecting animation: eight dots on a ring, the bright one going round, on white."""
    levels = 16
    blue = ((BLUE >> 16) & 0xFF, (BLUE >> 8) & 0xFF, BLUE & 0xFF)
    palette = b"".join(bytes(int(round(255 + (c - 255) * i / (levels - 1))) for c in blue)
                       for i in range(levels))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF3, 0, 0) + palette)
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    c = size / 2.0
    for f in range(frames):
        p = Pixels(size, size)
        for d in range(frames):
            age = (f - d) % frames
            alpha = int(255 * max(0.18, 1.0 - age / float(frames)))
            a = 2 * math.pi * d / frames
            disc(p, c + math.cos(a) * size * 0.34, c + math.sin(a) * size * 0.34, size * 0.09,
                 (alpha << 24) | (BLUE & 0xFFFFFF))
        indices = [int(round(px[3] * (levels - 1))) for px in p.px]
        data += b"\x21\xf9\x04\x04" + struct.pack("<H", 10) + b"\x00\x00"  # 100 ms a frame
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data += bytes([4]) + lzw(indices, 4)
    return bytes(data + b"\x3b")


def ico(sizes):
    """An .ico with 32-bit DIB images of the logo."""
    images = []
    for s in sizes:
        p = logo(s)
        rows = b""
        for y in reversed(range(s)):
            for x in range(s):
                r, g, b, a = p.px[y * s + x]
                rows += bytes([int(round(b * 255)), int(round(g * 255)), int(round(r * 255)),
                               int(round(a * 255))])
        mask_row = ((s + 31) // 32) * 4
        header = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, len(rows), 0, 0, 0, 0)
        images.append(header + rows + b"\x00" * (mask_row * s))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def check_box():
    """16 x 16 cells: unchecked, unchecked hot, checked, checked hot, disabled, disabled checked."""
    p = Pixels(96, 16)
    looks = [(0xFFB8C2CC, WHITE, False), (BLUE, WHITE, False), (BLUE, BLUE, True),
             (0xFF1E5EA6, 0xFF1E5EA6, True), (0xFFDDDDDD, 0xFFF5F5F5, False),
             (0xFFCCCCCC, 0xFFCCCCCC, True)]
    for i, (border, fill, tick) in enumerate(looks):
        ox = i * 16
        fill_round_rect(p, ox + 1, 1, 14, 14, 3, fill, border)
        if tick:
            line(p, ox + 4.2, 8.2, ox + 7, 11, 1.8, WHITE)
            line(p, ox + 7, 11, ox + 11.8, 5.2, 1.8, WHITE)
    return p


def radio_button():
    """16 x 16 cells: unselected, unselected hot, selected, selected hot, disabled, disabled selected."""
    p = Pixels(96, 16)
    looks = [(0xFFB8C2CC, False), (BLUE, False), (BLUE, True), (0xFF1E5EA6, True),
             (0xFFDDDDDD, False), (0xFFCCCCCC, True)]
    for i, (ring, dot) in enumerate(looks):
        cx = i * 16 + 8
        disc(p, cx, 8, 7, ring)
        disc(p, cx, 8, 5.6, WHITE if i < 4 else 0xFFF5F5F5)
        if dot:
            disc(p, cx, 8, 3.4, ring)
    return p


def slider_track(colour):
    """A 4-pixel bar across the middle of a 20 x 16 cell, stretched by corner 4,0,4,0."""
    p = Pixels(20, 16)
    fill_round_rect(p, 0, 6, 20, 4, 2, colour)
    return p


def slider_thumb():
    """16 x 16 cells: normal, hot, pushed."""
    p = Pixels(48, 16)
    for i, ring in enumerate([BLUE, 0xFF4A90E2, 0xFF1E5EA6]):
        cx = i * 16 + 8
        disc(p, cx, 8, 7.2, ring)
        disc(p, cx, 8, 4.6, WHITE)
        disc(p, cx, 8, 2.4, ring)
    return p


def section_arrow():
    """12 x 12 cells: open (down) and folded (right)."""
    p = Pixels(24, 12)
    line(p, 2.5, 4, 6, 7.5, 1.6, DARK)
    line(p, 6, 7.5, 9.5, 4, 1.6, DARK)
    line(p, 16, 2.5, 19.5, 6, 1.6, DARK)
    line(p, 19.5, 6, 16, 9.5, 1.6, DARK)
    return p


def kind_tab():
    """The kind options' face: a 110 x 80 cell for normal, hot and selected (a white tab that
    joins the page below)."""
    p = Pixels(330, 80)
    fill_round_rect(p, 110 + 6, 4, 98, 74, 6, 0x22FFFFFF)
    fill_round_rect(p, 220 + 6, 4, 98, 84, 6, WHITE)
    return p


def main():
    out = os.path.join(HERE, "qvrdo", "images")
    pictures = {
        "system/icon_login_type_bg.png": kind_sprite(40),
        "system/icon_login_type_sm.png": kind_sprite(20),
        "system/icon_search_text.png": search_text_icon(),
        "system/logo.png": logo(20),
        "control/tile_add.png": tile_add(),
        "control/option_add.png": option_add(),
        "control/panel_bkgnd.png": panel_background(),
        "control/search_btn.png": search_button(),
        "control/search_clear.png": clear_button(),
        "control/page_button.png": page_button(),
        "control/paging_arrow.png": paging_arrow(),
        "control/tab_hide_item.png": hide_item(),
        "control/warning.png": warning_icon(),
        "control/hot_bar.png": hot_bar(),
        "control/btn_edit.png": small_button("edit"),
        "control/btn_delete.png": small_button("delete"),
        "control/tab_close.png": tab_close(),
        "control/check_box.png": check_box(),
        "control/radio_button.png": radio_button(),
        "control/slider_track.png": slider_track(0xFFDDE3EA),
        "control/slider_fore.png": slider_track(BLUE),
        "control/slider_thumb.png": slider_thumb(),
        "control/section_arrow.png": section_arrow(),
        "control/kind_tab.png": kind_tab(),
        "window/search_window.png": popup_shadow(),
        "window/title_bk.png": title_background(),
        "messagebox/question.png": msgbox_icon("question"),
        "messagebox/warning.png": msgbox_icon("warning"),
        "messagebox/error.png": msgbox_icon("error"),
        "messagebox/info.png": msgbox_icon("info"),
    }
    pictures["control/link_error.png"] = link_error()
    for name, picture in pictures.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture.png())
    with open(os.path.join(out, "control", "connect_waitting.gif"), "wb") as f:
        f.write(connect_waiting_gif())
    with open(os.path.join(HERE, "..", "rdo", "qvrdo", "qvrdo.ico"), "wb") as f:
        f.write(ico([16, 32, 48]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
