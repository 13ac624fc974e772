#!/usr/bin/python3
"""What a screen reader gets from the running app, read over the accessibility bus (AT-SPI).

Run by run_screen_reader_test inside a private session bus and an X server: starts the bus's
accessibility side, a local talvor-platform, and the app as a user would, then reads and drives the
app only through the bus.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

QUEMBO, PLATFORM = sys.argv[1], sys.argv[2]
STARTS = int(os.environ.get("TALVOR_A11Y_STARTS", "3"))
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def wait_for(probe, seconds=20.0, step=0.1):
    end = time.monotonic() + seconds
    while True:
        # Hands the events that came meanwhile to their listeners.
        while GLib.MainContext.default().iteration(False):
            pass
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"])

    def owned():
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                              "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                             capture_output=True, text=True)
        return "boolean true" in out.stdout

    if not wait_for(owned, 10):
        sys.exit("the accessibility bus did not start")

    # The registry that apps announce themselves to starts on its first use. On a desktop it runs before
    # any app does; started here by the first probe instead, it sometimes missed the first app for good.
    def registry_answers():
        try:
            return Atspi.get_desktop(0).get_child_count() >= 0
        except gi.repository.GLib.Error:
            return False

    if not wait_for(registry_answers, 10):
        sys.exit("the accessibility registry did not start")
    return launcher


def start_platform(data, port=0):
    server = subprocess.Popen([PLATFORM, "--port", str(port), "--data", data, "--fast-hash", "--quiet"],
                              stdout=subprocess.PIPE, text=True)
    address = server.stdout.readline().strip()
    if not address.startswith("http"):
        sys.exit("talvor-platform did not start")
    return server, address


class App:
    """One run of the app with its own preference folders."""

    def __init__(self, address, saved_store=None):
        self.home = tempfile.mkdtemp(prefix="talvor-a11y-")
        env = dict(os.environ)
        for name in ("CONFIG", "CACHE", "DATA"):
            env["XDG_%s_HOME" % name] = os.path.join(self.home, name.lower())
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if saved_store:
            folder = os.path.join(env["XDG_CONFIG_HOME"], "TALVOR")
            os.makedirs(folder)
            with open(os.path.join(folder, "Shop.conf"), "w") as conf:
                quoted = json.dumps(json.dumps(saved_store))
                conf.write("[General]\nshop.store=%s\n" % quoted)
        self.process = subprocess.Popen([QUEMBO, "--base-url", address], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def root(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def states(node):
    return node.get_state_set()


def showing(node):
    return states(node).contains(Atspi.StateType.SHOWING)


def walk(node, depth=0, hidden=False):
    """Every shown object under `node`; with `hidden`, also those scrolled or kept out of sight."""
    if node is None or depth > 60:
        return
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if hidden or showing(child):
            yield child
            yield from walk(child, depth + 1, hidden)


def find(app, role, name=None, prefix=None, hidden=False):
    """The first shown object of `role` (a role name, or several) with that name or name start."""
    roles = (role,) if isinstance(role, str) else role
    root = app.root()
    if root is None:
        return None
    for node in walk(root, hidden=hidden):
        if node.get_role_name() not in roles:
            continue
        text = node.get_name()
        if (name is None or text == name) and (prefix is None or text.startswith(prefix)):
            return node
    return None


def press(node):
    """Runs the object's Press action, as a screen reader's activate command does."""
    for i in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, i).lower() == "press":
            return Atspi.Action.do_action(node, i)
    return False


def available(node):
    s = states(node)
    return s.contains(Atspi.StateType.ENABLED) and s.contains(Atspi.StateType.SENSITIVE)


def first_screen_is_read_out(address):
    """Each start's store chooser tells its names at once: the stores, the field and the buttons."""
    for run in range(STARTS):
        app = App(address)
        try:
            # A cold start of the sanitizer build beside the other suites can take well over 20 s.
            store = wait_for(lambda: find(app, "list item", name="Annapoorna Fresh Mart"), seconds=90.0)
            check(store is not None, "start %d: the store chooser lists Annapoorna Fresh Mart" % (run + 1))
            if store is None:
                desktop = Atspi.get_desktop(0)
                pids = [desktop.get_child_at_index(i).get_process_id() for i in range(desktop.get_child_count())]
                print("     the app %s; its pid %d; apps on the bus: %s"
                      % ("is running" if app.process.poll() is None else "has exited", app.process.pid, pids))
                continue
            unnamed = [node.get_role_name() for node in walk(app.root())
                       if node.get_role_name() in ("push button", "label", "text", "entry")
                       and node.get_name() == ""]
            check(not unnamed, "start %d: every shown button, label and field has a name %s"
                  % (run + 1, unnamed if unnamed else ""))
        finally:
            app.close()


def disabled_controls_neither_act_nor_claim_to(address):
    store = {"slug": "annapoorna-fresh", "name": "Annapoorna Fresh Mart"}
    app = App(address, saved_store=store)
    try:
        card = wait_for(lambda: find(app, "push button", prefix="Desi Harvest Basmati Rice,"))
        check(card is not None, "the shop home shows a product with options")
        if card is None:
            return
        check(press(card), "Press opens the product")
        add = wait_for(lambda: find(app, "push button", name="Choose an option"))
        check(add is not None, "the add button asks for an option first")
        if add is None:
            return
        check(not available(add), "\"Choose an option\" is reported unavailable")
        press(add)
        time.sleep(1.0)
        check(find(app, "push button", name="Sign in") is None,
              "Press on the unavailable button starts nothing (no sign-in screen)")
        check(find(app, "push button", name="Choose an option") is not None, "the product page is still shown")

        chip = wait_for(lambda: find(app, ("push button", "toggle button"), prefix="1 kg"))
        check(chip is not None and press(chip), "Press chooses an option")
        ready = wait_for(lambda: find(app, "push button", name="Add to cart"))
        check(ready is not None and available(ready), "\"Add to cart\" is then reported available")
        if ready is None:
            return
        check(press(ready), "Press on \"Add to cart\" is taken")
        check(wait_for(lambda: find(app, "push button", name="Sign in")) is not None,
              "... and asks a signed-out shopper to sign in")
    finally:
        app.close()


def a_failed_first_load_can_be_tried_again():
    """No server yet: the store chooser says so and offers "Try again", which loads once one answers."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    app = App("http://127.0.0.1:%d" % port)
    data = tempfile.mkdtemp(prefix="talvor-a11y-late-")
    server = None
    try:
        again = wait_for(lambda: find(app, "push button", name="Try again"), seconds=90.0)
        check(again is not None and available(again), "a failed first load offers \"Try again\"")
        if again is None:
            return
        server, _ = start_platform(data, port)
        check(press(again), "Press on \"Try again\" is taken")
        check(wait_for(lambda: find(app, "list item", name="Annapoorna Fresh Mart")) is not None,
              "... and the stores load")
    finally:
        app.close()
        if server:
            server.terminate()
            server.wait(10)
        shutil.rmtree(data, ignore_errors=True)


def a_ticket_number_is_read_out_and_stays(address):
    """A refused ticket says why in its form and a sent one gives its number in a notice; each is
    announced as an alert when it shows, and the notice stays until it is closed."""
    store = {"slug": "annapoorna-fresh", "name": "Annapoorna Fresh Mart"}
    thanks = "Thank you — we will reply on your phone or email. Ticket no. HT-"
    announced = []

    def shown(event):
        if event.detail1 and event.source.get_role_name() == "alert":
            announced.append(event.source.get_name())

    listener = Atspi.EventListener.new(shown)
    listener.register("object:state-changed:showing")
    app = App(address, saved_store=store)
    try:
        help_button = wait_for(lambda: find(app, "push button", name="Help & support"), seconds=90.0)
        check(help_button is not None and press(help_button), "the app bar opens the help centre")
        # Below the topics, out of sight until the keys reach it.
        contact = wait_for(lambda: find(app, "push button", name="Contact support", hidden=True))
        check(contact is not None and press(contact), "\"Contact support\" opens the form")
        phone = wait_for(lambda: find(app, "text", name="Phone or email"))
        message = find(app, "text", name="Your message")
        send = find(app, "push button", name="Send")
        check(None not in (phone, message, send), "the form has its fields and \"Send\"")
        if None in (phone, message, send):
            return
        Atspi.EditableText.set_text_contents(phone, "call me")
        Atspi.EditableText.set_text_contents(message, "Where is my refund?")
        press(send)
        reason = "Enter a valid phone number or email."
        check(wait_for(lambda: find(app, "alert", name=reason)) is not None and reason in announced,
              "a refused ticket's reason is announced in the form")
        Atspi.EditableText.set_text_contents(phone, "9876543210")
        press(send)
        check(wait_for(lambda: find(app, "alert", prefix=thanks)) is not None
              and any(text.startswith(thanks) for text in announced),
              "a sent ticket's number is announced in a notice")
        wait_for(lambda: False, seconds=5.0)
        check(find(app, "alert", prefix=thanks) is not None, "... which is still there five seconds on")
        close = find(app, "push button", name="Close")
        check(close is not None and press(close) and wait_for(lambda: find(app, "alert", prefix=thanks) is None),
              "... until \"Close\" takes it away")
    finally:
        listener.deregister("object:state-changed:showing")
        app.close()


def main():
    launcher = start_accessibility_bus()
    data = tempfile.mkdtemp(prefix="talvor-a11y-data-")
    server, address = start_platform(data)
    try:
        first_screen_is_read_out(address)
        disabled_controls_neither_act_nor_claim_to(address)
        a_failed_first_load_can_be_tried_again()
        a_ticket_number_is_read_out_and_stays(address)
    finally:
        server.terminate()
        server.wait(10)
        launcher.terminate()
        shutil.rmtree(data, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
