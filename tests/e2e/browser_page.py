#!/usr/bin/env python3
"""A web site on 127.0.0.1 for the browser tests: a page that sets a cookie
and submits a form with a marker value, and the page the form leads to.

usage: browser_page.py PORT_FILE MARKER
Writes the port it listens on to PORT_FILE, then serves until killed.
  /visit-MARKER.html   sets two cookies named after MARKER (one from the
                       server, one from the page: Chromium keeps names plain
                       and encrypts values), fills the form
                       field "q" with MARKER-form and submits it
  /done-MARKER.html    the form's target (GET: the value is in its address)
"""
import http.server
import sys

port_file, marker = sys.argv[1], sys.argv[2]

PAGE = f"""<!doctype html><html><head><title>visit {marker}</title></head><body>
<form id="f" action="/done-{marker}.html" method="get" autocomplete="on">
<input type="text" id="q" name="q" autocomplete="on"><input type="submit" value="go"></form>
<script>
document.cookie = "sxjs_{marker}={marker}-jscookie; max-age=86400; path=/";
var q = document.getElementById("q");
q.focus();
q.value = "{marker}-form";
q.dispatchEvent(new Event("input", {{bubbles: true}}));
setTimeout(function () {{ document.getElementById("f").requestSubmit(); }}, 500);
</script></body></html>"""

DONE = f"<!doctype html><html><head><title>done {marker}</title></head><body>done</body></html>"


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith(f"/visit-{marker}.html"):
            body = PAGE
        elif self.path.startswith(f"/done-{marker}.html"):
            body = DONE
        else:
            self.send_error(404)
            return
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Set-Cookie", f"sxcookie_{marker}={marker}-cookie; Max-Age=86400; Path=/")
        self.send_header("Cache-Control", "max-age=3600")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
