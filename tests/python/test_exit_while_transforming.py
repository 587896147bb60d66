"""A process ends cleanly when it exits, or is interrupted, while another thread is inside a batch transform.

The batch loops run with the interpreter lock released; a daemon thread that asks for the lock back while
the interpreter finalizes is ended by the interpreter with a forced unwind of its frames. That unwind once
started in the destructor that took the lock back, which is noexcept: "terminate called without an active
exception", SIGABRT, exit 134. Each case runs in a process of its own."""
import os
import signal
import subprocess
import sys
import time

import pytest

# Short calls in a loop, each mostly in the loop without the lock (UTM 31N there and back and a degree east,
# ten times, for 2,000 points): when the interpreter finalizes, the thread is in a call or about to ask for
# the lock back, and asks for it while the interpreter finalizes.
SETUP = """
import sys, threading, time
from meridra import Transformer
t = Transformer.from_pipeline(
    "+proj=pipeline" + " +step +proj=utm +zone=31 +step +inv +proj=utm +zone=31 +step +proj=geogoffset +dlon=1" * 10)
n = 2_000
xs = [3.0 + i * 1e-6 for i in range(n)]
ys = [45.0 + i * 1e-6 for i in range(n)]
points = list(zip(xs, ys))
calls = {
    "transform": lambda: t.transform(xs, ys),
    "itransform": lambda: t.itransform(points),
    "transform_many": lambda: t.transform_many(points),
}
started = threading.Event()
def work(call):
    started.set()
    while True:
        calls[call]()
"""

# The main thread ends while the daemon thread transforms.
DAEMON_EXIT = SETUP + """
threading.Thread(target=work, args=(sys.argv[1],), daemon=True).start()
started.wait()
time.sleep(0.3)
print("exiting", flush=True)
"""

# A threading HTTP server whose request handler transforms, stopped by Ctrl-C while the request runs.
SERVER_INTERRUPT = SETUP + """
import http.server
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("transforming", flush=True)
        work(sys.argv[1])
    def log_message(self, *args):
        pass
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        print("interrupted", flush=True)
"""

METHODS = ["transform", "itransform", "transform_many"]


def run_python(code, method):
    return subprocess.Popen([sys.executable, "-c", code, method], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


@pytest.mark.parametrize("method", METHODS)
def test_the_main_thread_ends_while_a_daemon_thread_transforms(method):
    process = run_python(DAEMON_EXIT, method)
    out, err = process.communicate(timeout=120)
    assert (process.returncode, out, err) == (0, "exiting\n", "")


@pytest.mark.skipif(sys.platform == "win32", reason="Ctrl-C is a console event there, not SIGINT")
@pytest.mark.parametrize("method", METHODS)
def test_ctrl_c_stops_a_threading_server_whose_request_transforms(method):
    import socket

    process = run_python(SERVER_INTERRUPT, method)
    try:
        port = int(process.stdout.readline())
        with socket.create_connection(("127.0.0.1", port), timeout=60) as client:
            client.sendall(b"GET / HTTP/1.0\r\n\r\n")
            assert process.stdout.readline() == "transforming\n"
            time.sleep(0.3)
            os.kill(process.pid, signal.SIGINT)
            out, err = process.communicate(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert (process.returncode, out, err) == (0, "interrupted\n", "")
