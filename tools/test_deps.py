"""The package installer (tools/deps.sh with tools/packages.sh) against a busy
package manager, without root or network: stand-ins for dpkg-query, apt-get,
dpkg and sudo on PATH, lock files of its own (ZEL_APT_LOCKS) that this test
holds with real POSIX record locks, as apt and dpkg hold theirs.

The stand-in apt-get and dpkg refuse to run while a lock is held, with apt's
message, and log every call; dpkg-query answers from a folder of statuses
(a package without an entry is installed)."""
import fcntl
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# Shared by the stand-ins: the statuses, the call log, the lock test.
COMMON = r'''
import fcntl, os, sys
state = os.environ["ZEL_TEST_STATE"]
locks = os.environ["ZEL_APT_LOCKS"].split()
def held():
    for f in locks:
        with open(f, "w") as fd:
            try:
                fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                return f
    return None
def log(line):
    with open(os.path.join(state, "calls"), "a") as f:
        f.write(line + "\n")
def refuse_if_locked(name):
    f = held()
    log(name + " " + " ".join(sys.argv[1:]) + (" WHILE-LOCKED" if f else ""))
    if f:
        print("E: Could not get lock %s. It is held by process 4242 (apt-get)" % f, file=sys.stderr)
        sys.exit(100)
    once = os.path.join(state, "lose-race-once")
    if os.path.exists(once):
        os.remove(once)
        print("E: Could not get lock %s. It is held by process 4243 (apt-get)" % locks[0], file=sys.stderr)
        sys.exit(100)
def status_file(p):
    return os.path.join(state, "status", p)
'''

# dpkg-query -W -f='${Status}...' <package>, in shell: it is called for every
# package of the list.
DPKG_QUERY = r'''#!/bin/sh
for a; do pkg="$a"; done
s="install ok installed"
if [ -f "$ZEL_TEST_STATE/status/$pkg" ]; then read -r s <"$ZEL_TEST_STATE/status/$pkg"; fi
if [ "$s" = absent ]; then echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; fi
printf '%s\n' "$s"
'''

STANDINS = {
    "apt-get": COMMON + r'''
refuse_if_locked("apt-get")
args = sys.argv[1:]
if "install" in args:
    rest, skip = [], False
    for a in args[args.index("install") + 1:]:
        if skip:
            skip = False
        elif a in ("-o", "-t"):
            skip = True
        elif not a.startswith("-"):
            rest.append(a)
    for p in rest:
        open(status_file(p), "w").write("install ok installed")
''',
    "dpkg": COMMON + r'''
if sys.argv[1:] == ["--print-foreign-architectures"]:
    sys.exit(0)
refuse_if_locked("dpkg")
if sys.argv[1:] == ["--configure", "-a"]:
    d = os.path.join(state, "status")
    for p in os.listdir(d):
        if "unpacked" in open(os.path.join(d, p)).read():
            open(os.path.join(d, p), "w").write("install ok installed")
''',
}


class DepsInstallerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.bin = os.path.join(self.dir, "bin")
        self.state = os.path.join(self.dir, "state")
        os.makedirs(self.bin)
        os.makedirs(os.path.join(self.state, "status"))
        for name, body in STANDINS.items():
            self._script(name, "#!/usr/bin/python3\n" + body)
        self._script("sudo", '#!/bin/sh\nexec "$@"\n')
        self._script("dpkg-query", DPKG_QUERY)
        self.locks = [os.path.join(self.dir, n) for n in ("lock-frontend", "lock", "lists-lock")]
        for f in self.locks:
            open(f, "w").close()
        self.held = None

    def tearDown(self):
        self.release()
        shutil.rmtree(self.dir)

    def _script(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def set_status(self, pkg, status):
        with open(os.path.join(self.state, "status", pkg), "w") as f:
            f.write(status)

    def hold(self, lock):
        """Holds the lock (a POSIX record lock, as dpkg's) from this process."""
        self.held = open(lock, "w")
        fcntl.lockf(self.held, fcntl.LOCK_EX)

    def release(self):
        if self.held:
            self.held.close()
            self.held = None

    def run_deps(self, wait, release_after=None, settle=None, no_install=False):
        """Runs deps.sh; with release_after, the held lock is released that
        many seconds after deps.sh said it waits (or after 10 s if it never
        says so), the package `settle` installed just before (the other
        installation configured it)."""
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ["PATH"], ZEL_TEST_STATE=self.state,
                   ZEL_APT_LOCKS=" ".join(self.locks), ZEL_APT_LOCK_WAIT=str(wait))
        env.pop("ZEL_NO_INSTALL", None)
        if no_install:
            env["ZEL_NO_INSTALL"] = "1"
        start = time.monotonic()
        p = subprocess.Popen(["bash", os.path.join(HERE, "deps.sh")], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        out = []
        said = threading.Event()

        def read():
            for line in p.stdout:
                out.append(line)
                if line.startswith("Waiting for"):
                    said.set()
        reader = threading.Thread(target=read)
        reader.start()
        if release_after is not None:
            deadline = time.monotonic() + 10
            while not said.wait(0.1) and p.poll() is None and time.monotonic() < deadline:
                pass
            time.sleep(release_after)
            if settle:
                self.set_status(settle, "install ok installed")
            self.release()
        try:
            err = p.stderr.read()
            p.wait(timeout=120)
        finally:
            if p.poll() is None:
                p.kill()
            reader.join()
            p.stdout.close()
            p.stderr.close()
        return subprocess.CompletedProcess(p.args, p.returncode, "".join(out), err), time.monotonic() - start

    def calls(self):
        try:
            with open(os.path.join(self.state, "calls")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def test_busy_package_manager(self):
        # (what, status of libexpat1-dev, the lock held (None: none), released
        #  how long after deps.sh said it waits (None: never), ZEL_APT_LOCK_WAIT,
        #  exit 0?, the calls expected, apt-get losing one race for a lock)
        cases = [
            # The case: another apt-get is upgrading, libexpat1-dev
            # stands unpacked; it is configured by the time the lock is free.
            ("unpacked while held", "install ok unpacked", 0, 2.0, 60, True, [], False),
            ("half-configured while held", "install ok half-configured", 1, 2.0, 60, True, [], False),
            # Missing while another apt-get runs: installed after it.
            ("missing while held", "absent", 2, 2.0, 60, True,
             ["apt-get -o DPkg::Lock::Timeout=60 update -qq",
              "apt-get -o DPkg::Lock::Timeout=60 install -y -qq libexpat1-dev"], False),
            # An installation that was cut off: configured.
            ("unpacked, lock free", "install ok unpacked", None, None, 60, True, ["dpkg --configure -a"], False),
            # Everything installed: nothing waits for a lock held for long.
            ("installed while held", "install ok installed", 0, None, 600, True, [], False),
            # Another process takes the lists lock between the probe and apt-get.
            ("missing, race lost once", "absent", None, None, 60, True,
             ["apt-get -o DPkg::Lock::Timeout=60 update -qq",
              "apt-get -o DPkg::Lock::Timeout=60 update -qq",
              "apt-get -o DPkg::Lock::Timeout=60 install -y -qq libexpat1-dev"], True),
            # A lock never released: a failure after the wait, naming the lock.
            ("unpacked, never released", "install ok unpacked", 0, None, 2, False, [], False),
            ("missing, never released", "absent", 2, None, 2, False, [], False),
        ]
        for what, status, lock, after, wait, ok, expected, lose_race in cases:
            with self.subTest(what):
                os.makedirs(os.path.join(self.state, "status"), exist_ok=True)
                for f in os.listdir(os.path.join(self.state, "status")):
                    os.remove(os.path.join(self.state, "status", f))
                if os.path.exists(os.path.join(self.state, "calls")):
                    os.remove(os.path.join(self.state, "calls"))
                self.set_status("libexpat1-dev", status)
                if lose_race:
                    open(os.path.join(self.state, "lose-race-once"), "w").close()
                if lock is not None:
                    self.hold(self.locks[lock])
                p, took = self.run_deps(wait, after, "libexpat1-dev" if "unpacked" in status or "half" in status
                                        else None)
                self.release()
                out = p.stdout + p.stderr
                self.assertEqual(p.returncode == 0, ok, out)
                self.assertEqual(self.calls(), expected, out)
                if lock is not None and after is not None:
                    # It waited, and said for what.
                    self.assertIn("Waiting for " + self.locks[lock], p.stdout)
                if not ok:
                    self.assertIn(self.locks[lock], p.stderr)
                    self.assertIn("still held after %d s" % wait, p.stderr)
                    self.assertGreaterEqual(took, wait)

    def test_job_that_may_be_killed_changes_nothing(self):
        # CI's background job: a missing or unconfigured package is refused
        # by name, neither apt-get nor dpkg runs.
        for status in ("absent", "install ok unpacked"):
            with self.subTest(status):
                self.set_status("zlib1g-dev", status)
                p, _ = self.run_deps(60, no_install=True)
                self.assertNotEqual(p.returncode, 0)
                self.assertIn("ZEL_NO_INSTALL", p.stderr)
                self.assertEqual(self.calls(), [])


if __name__ == "__main__":
    unittest.main()
