#!/usr/bin/python3
"""What windows show, read from the X server as often as it answers (libX11 through ctypes, nothing to
install): the whole-program benchmarks time a window's first paint, a colour's arrival, and an end.

    WindowPixels.py painted WINDOW_ID TIMEOUT_S
        waits for the window's first paint (a pixel that is not black: an unpainted window shows the
        black of the screen under it) and prints the moment, in ms since the epoch
    WindowPixels.py colour WINDOW_ID RRGGBB MIN_PIXELS TIMEOUT_S
        waits until at least MIN_PIXELS pixels of the window have the colour and prints the moment
    WindowPixels.py appear NAME_REGEX TIMEOUT_S [RRGGBB MIN_PIXELS]
        prints "watching MS" once it watches, waits for a window whose title matches NAME_REGEX to be
        on the screen (among the window manager's windows), prints "mapped MS ID", then waits for its first paint and prints "painted
        MS", then, with a colour, for MIN_PIXELS pixels of it and prints "colour MS" ("gone MS" when the
        window left the screen before the look saw what it waits for); each line as it
        comes (a caller acts on the first while the others are still waited for). Started before the
        program, it sees the window as it maps, where a poller started then would still be starting
    WindowPixels.py end TIMEOUT_S PID[,PID...] WINDOW_ID...
        says "watching" on its standard error once it has seen the windows, then waits until none of
        them is on the screen (the window and the window manager's frame around it viewable), then until none of the processes runs (gone, or ended and not
        yet waited for), and prints both moments ("OFF GONE", ms since the epoch) and the windows that
        were the last on the screen; one process of its own, so that a busy machine delays the two
        moments as little as it can (a shell's poll starts programs, each of which a loaded machine
        holds back)
    WindowPixels.py click X Y
        clicks the first mouse button at X, Y of the screen (XTest) and prints the moment the click was
        sent, in ms since the epoch: a tool started for the click would put its own start, which a
        loaded machine holds back, into what is timed

Exits 1 when the time ran out (or the window went). DISPLAY names the screen.
"""
import ctypes
import ctypes.util
import re
import sys
import time


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


ZPIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)
IS_VIEWABLE = 2

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
x11.XDestroyImage = None  # a macro; the image's memory is freed with XFree below
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
# A window that goes while it is read must not end this process (Xlib's default handler exits).
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


def pixels(display, window):
    """The window's pixels as bytes of 4 (B, G, R, unused), or None when it is not viewable."""
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    if attributes.map_state != IS_VIEWABLE or attributes.width <= 0 or attributes.height <= 0:
        return None
    image = x11.XGetImage(display, window, 0, 0, attributes.width, attributes.height, ALL_PLANES, ZPIXMAP)
    if not image:
        return None
    try:
        img = image.contents
        if img.bits_per_pixel != 32:
            raise SystemExit("only screens of 32 bits a pixel are read")
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        if img.bytes_per_line != 4 * img.width:
            data = b"".join(data[r * img.bytes_per_line:r * img.bytes_per_line + 4 * img.width]
                            for r in range(img.height))
        return data
    finally:
        x11.XFree(image.contents.data)
        x11.XFree(image)


def count_colour(data, bgr):
    # Pixels start at multiples of 4: count the colour's matches that do.
    count = 0
    start = data.find(bgr)
    while start >= 0:
        if start % 4 == 0:
            count += 1
            start = data.find(bgr, start + 4)
        else:
            start = data.find(bgr, start + 1)
    return count


x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]


def window_property(display, window, name, kind):
    """The property's bytes (None when it is not there)."""
    actual, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, x11.XInternAtom(display, name, 0), 0, 1 << 20, 0,
                              x11.XInternAtom(display, kind, 0), ctypes.byref(actual), ctypes.byref(fmt),
                              ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        return None
    try:
        size = {8: 1, 16: 2, 32: ctypes.sizeof(ctypes.c_long)}.get(fmt.value, 1)
        return ctypes.string_at(data.value, count.value * size)
    finally:
        x11.XFree(data)


def managed_windows(display):
    """The window manager's list of its clients (_NET_CLIENT_LIST)."""
    raw = window_property(display, x11.XDefaultRootWindow(display), b"_NET_CLIENT_LIST", b"WINDOW")
    if not raw:
        return []
    n = len(raw) // ctypes.sizeof(ctypes.c_long)
    return list((ctypes.c_ulong * n).from_buffer_copy(raw))


def title(display, window):
    raw = window_property(display, window, b"_NET_WM_NAME", b"UTF8_STRING")
    return raw.decode("utf-8", "replace") if raw else ""


def watch_appear(display, pattern, timeout, colour, least):
    print("watching %d" % int(time.time() * 1000), flush=True)
    end = time.time() + timeout
    window = None
    while time.time() < end and window is None:
        for w in managed_windows(display):
            if viewable(display, w) and pattern.search(title(display, w)):
                window = w
                break
        else:
            time.sleep(0.002)
    if window is None:
        return 1
    print("mapped %d %d" % (int(time.time() * 1000), window), flush=True)
    masks = {}
    steps = [("painted", lambda data: painted(data, masks))]
    if colour:
        steps.append(("colour", lambda data: count_colour(data, colour) >= least))
    for name, test in steps:
        while True:
            if time.time() >= end:
                return 1
            data = pixels(display, window)
            stamp = int(time.time() * 1000)
            if data is not None and test(data):
                print("%s %d" % (name, stamp), flush=True)
                break
            if data is None and not viewable(display, window):
                # The window left the screen before the look saw what was waited for.
                print("gone %d" % stamp, flush=True)
                return 1
            time.sleep(0.002)
    return 0


def painted(data, masks):
    # Any colour byte not zero; the fourth byte of a pixel is not a colour.
    if len(data) not in masks:
        masks[len(data)] = int.from_bytes(b"\xff\xff\xff\x00" * (len(data) // 4), "little")
    return int.from_bytes(data, "little") & masks[len(data)] != 0


def viewable(display, window):
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return False
    return attributes.map_state == IS_VIEWABLE


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
                          ctypes.POINTER(ctypes.c_uint)]


def frame(display, window):
    """The window's top-level ancestor: the window manager's frame around it, or the window itself."""
    root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
    while x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                         ctypes.byref(count)):
        if children.value:
            x11.XFree(children)
        if parent.value in (0, root.value):
            break
        window = parent.value
    return window


def watch_end(display, timeout, pids, windows):
    end = time.time() + timeout
    off = gone = None
    last = None
    # What the screen shows of a window is its frame: the window manager takes the frame off after the
    # window unmaps, and until then its pixels stay on the screen. A window is off the screen once
    # neither is viewable.
    frames = {w: frame(display, w) for w in windows}
    # Said once the windows have been seen on the screen: the end may begin.
    print("watching %d windows" % sum(viewable(display, w) for w in windows), file=sys.stderr, flush=True)
    while time.time() < end and gone is None:
        now = int(time.time() * 1000)
        if off is None:
            shown = [w for w in windows if viewable(display, w) or viewable(display, frames[w])]
            if shown:
                last = shown
            else:
                off = now
        if off is not None and not any(running(p) for p in pids):
            gone = now
        time.sleep(0.002)
    if gone is None:
        return 1
    print(off, gone, ",".join(hex(w) for w in (last or [])))
    return 0


def click(x, y):
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("no display", file=sys.stderr)
        return 1
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XSync(display, 0)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    print(int(time.time() * 1000), flush=True)
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "click":
        return click(int(sys.argv[2]), int(sys.argv[3]))
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    what = sys.argv[1]
    if what == "appear":
        display = x11.XOpenDisplay(None)
        if not display:
            print("no display", file=sys.stderr)
            return 1
        colour = bytes.fromhex(sys.argv[4]) if len(sys.argv) > 5 else None
        return watch_appear(display, re.compile(sys.argv[2]), float(sys.argv[3]),
                            bytes([colour[2], colour[1], colour[0]]) if colour else None,
                            int(sys.argv[5]) if colour else 0)
    if what == "end":
        timeout = float(sys.argv[2])
        pids = [int(p) for p in sys.argv[3].split(",") if p]
        windows = [int(w, 0) for w in sys.argv[4:]]
    else:
        window = int(sys.argv[2], 0)
    if what == "end":
        pass
    elif what == "painted":
        timeout = float(sys.argv[3])
        masks = {}
        test = lambda data: painted(data, masks)
    elif what == "colour" and len(sys.argv) >= 6:
        rgb = bytes.fromhex(sys.argv[3])
        bgr, least, timeout = bytes([rgb[2], rgb[1], rgb[0]]), int(sys.argv[4]), float(sys.argv[5])
        test = lambda data: count_colour(data, bgr) >= least
    else:
        print(__doc__, file=sys.stderr)
        return 2
    display = x11.XOpenDisplay(None)
    if not display:
        print("no display", file=sys.stderr)
        return 1
    if what == "end":
        return watch_end(display, timeout, pids, windows)
    end = time.time() + timeout
    while time.time() < end:
        data = pixels(display, window)
        stamp = int(time.time() * 1000)
        if data is not None and test(data):
            print(stamp)
            return 0
        time.sleep(0.003)
    return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BrokenPipeError:
        # The caller read what it needed and went.
        sys.exit(0)
