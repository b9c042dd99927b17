#!/usr/bin/env python3
"""A PostgreSQL 15 server of a test's own: initdb in a folder, pg_ctl on a Unix socket in that
folder and, when asked, on a loopback address and port; stopped and removed at the end.

From Python:

    with Pg_Server(folder, host="127.0.0.1") as server:
        server.create_database("kvizbor")
        server.url("kvizbor")          # postgresql://postgres@127.0.0.1:PORT/kvizbor
        server.socket_url("kvizbor")   # the same over the Unix socket, no password needed
        server.psql("SELECT 1", database="kvizbor")
        server.stop(); server.start()  # an outage; the data stays

As a command, for C++ tests that CTest wraps:

    python3 pg_server.py start DIR [--host 127.0.0.1] [--port N]  # prints the socket URL,
                                                                   # and writes it to DIR/url
    python3 pg_server.py stop DIR                                  # stops it and removes DIR

Over the socket every role is trusted; over TCP every role needs its password (scram-sha-256),
the superuser "postgres" the one in superuser_password. As root (CI runs as root, and initdb
refuses root) the server runs as the system user "postgres", or "nobody" where there is none,
in a folder of its own under the temporary folder, since DIR's parents may not let it through;
DIR/socket then leads to its socket folder, so DIR/socket is the host of a socket URL either way.
"""
import argparse
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

BIN = "/usr/lib/postgresql/15/bin"
SUPERUSER = "postgres"
superuser_password = "kvizbor-test"
STATE = "server.json"


def _server_user():
    if os.geteuid() != 0:
        return None
    for name in ("postgres", "nobody"):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            continue
    raise RuntimeError("no unprivileged user to run PostgreSQL as")


def _free_port(host):
    with socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


class Pg_Server:
    def __init__(self, folder, host=None, port=None, runtime=None):
        self.folder = os.path.abspath(folder)
        self.host = host  # a loopback address to listen on besides the socket, or None
        self.port = port or (_free_port(host) if host else 5432)
        self.user = _server_user()
        # The server's data and socket: in the folder, or as root in one the server's user owns.
        self.runtime = runtime or (self.folder if self.user is None else
                                   tempfile.mkdtemp(prefix="kvizbor-pg-"))
        self.data = os.path.join(self.runtime, "data")
        self.socket_dir = os.path.join(self.runtime, "socket")

    # The server's own commands, as its user when we are root.
    def _run(self, *command, check=True, timeout=120):
        kwargs = {}
        if self.user is not None:
            uid, gid = self.user.pw_uid, self.user.pw_gid
            kwargs["preexec_fn"] = lambda: (os.setgid(gid), os.setuid(uid))
        env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        result = subprocess.run([os.path.join(BIN, command[0]), *command[1:]], cwd=self.runtime,
                                env=env, capture_output=True, text=True, timeout=timeout,
                                **kwargs)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed ({result.returncode}): {result.stderr}")
        return result

    def _give(self, path):
        if self.user is not None:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def _initdb(self):
        os.makedirs(self.socket_dir, exist_ok=True)
        for path in (self.runtime, self.socket_dir):
            self._give(path)
            os.chmod(path, 0o755)
        password_file = os.path.join(self.runtime, "superuser.pw")
        with open(password_file, "w") as f:
            f.write(superuser_password + "\n")
        self._give(password_file)
        self._run("initdb", "-D", self.data, "-U", SUPERUSER, "--pwfile", password_file,
                  "--auth-local=trust", "--auth-host=scram-sha-256", "-E", "UTF8",
                  "--locale=C.UTF-8")
        os.unlink(password_file)

    def start(self, timeout=60):
        os.makedirs(self.folder, exist_ok=True)
        if not os.path.exists(os.path.join(self.data, "PG_VERSION")):
            self._initdb()
        # DIR/socket leads to the socket wherever the server keeps it.
        link = os.path.join(self.folder, "socket")
        if self.runtime != self.folder and not os.path.islink(link):
            os.symlink(self.socket_dir, link)
        listen = self.host or ""
        options = (f"-c listen_addresses='{listen}' -c port={self.port} "
                   f"-c unix_socket_directories='{self.socket_dir}' "
                   "-c unix_socket_permissions=0777 -c fsync=off -c max_connections=200")
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.data, "server.log"),
                  "-o", options, "-w", "-t", str(timeout), "start", timeout=timeout + 30)
        self.wait_ready(timeout)
        with open(os.path.join(self.folder, STATE), "w") as f:
            json.dump({"host": self.host, "port": self.port, "runtime": self.runtime}, f)
        return self

    def wait_ready(self, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            ready = self._run("pg_isready", "-q", "-h", self.socket_dir, "-p", str(self.port),
                              check=False)
            if ready.returncode == 0:
                return
            if time.monotonic() > deadline:
                raise RuntimeError(f"PostgreSQL not ready after {timeout} s: {self.log()}")
            time.sleep(0.1)

    def stop(self):
        """Stops the server; its data stays for start(). A server that does not stop in time is
        killed by the PID it wrote, never by its name."""
        pid_file = os.path.join(self.data, "postmaster.pid")
        if not os.path.exists(pid_file):
            return
        stopped = self._run("pg_ctl", "-D", self.data, "-m", "fast", "-w", "-t", "60", "stop",
                            check=False, timeout=90)
        if stopped.returncode == 0:
            return
        try:
            with open(pid_file) as f:
                os.kill(int(f.readline()), signal.SIGKILL)
        except (OSError, ValueError):
            pass  # gone already, or no PID to name

    def remove(self):
        self.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.folder, ignore_errors=True)

    def log(self):
        try:
            with open(os.path.join(self.data, "server.log"), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.remove()

    # Connections, as kvizbor's tools and psql take them.
    def socket_url(self, database="postgres", user=SUPERUSER):
        return f"postgresql://{user}@localhost:{self.port}/{database}?host={self.socket_dir}"

    def url(self, database="postgres", user=SUPERUSER, password=None):
        credentials = user + (f":{password}" if password else "")
        host = f"[{self.host}]" if ":" in self.host else self.host
        return f"postgresql://{credentials}@{host}:{self.port}/{database}"

    def psql(self, sql, database="postgres", user=SUPERUSER, check=True):
        """Runs sql over the socket as user; the result keeps psql's stdout and stderr."""
        result = subprocess.run(
            [os.path.join(BIN, "psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
             "-h", self.socket_dir, "-p", str(self.port), "-U", user, "-d", database,
             "-c", sql],
            capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise RuntimeError(f"psql as {user}: {sql}: {result.stderr}")
        return result

    def create_database(self, name):
        self.psql(f'CREATE DATABASE "{name}"')


def _from_state(folder):
    with open(os.path.join(os.path.abspath(folder), STATE)) as f:
        state = json.load(f)
    return Pg_Server(folder, host=state["host"], port=state["port"], runtime=state["runtime"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("folder")
    parser.add_argument("--host", help="a loopback address to listen on besides the socket")
    parser.add_argument("--port", type=int)
    parser.add_argument("--database", default="postgres", help="made when missing")
    options = parser.parse_args()
    if os.path.exists(os.path.join(options.folder, STATE)):
        _from_state(options.folder).remove()  # a server a run before left behind
    if options.action == "start":
        server = Pg_Server(options.folder, host=options.host, port=options.port).start()
        if options.database != "postgres":
            server.create_database(options.database)
        url = server.socket_url(options.database)
        with open(os.path.join(server.folder, "url"), "w") as f:
            f.write(url + "\n")
        print(url)
    return 0


if __name__ == "__main__":
    sys.exit(main())
