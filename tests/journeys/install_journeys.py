"""The installed program: `cmake --install` into a prefix of its own, started from there."""

import configparser
import os
import subprocess

from harness import JourneyFailure, step
from steps import see_welcome

APP_ID = "org.valdora.valdora_iptv_player"
LOADED_LIBRARIES = ("libapp.so", "libengine.so", "libvideo_engine_plugin.so",
                    "libvideo_output_plugin.so")


def install(build_dir, prefix):
    done = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise JourneyFailure("cmake --install failed:\n" + done.stdout + done.stderr)
    step("installed into " + prefix)


def menu_entry(prefix):
    """The installed desktop entry's program and icon, both checked to be in the prefix."""
    path = os.path.join(prefix, "share", "applications", APP_ID + ".desktop")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    if not entry.read(path):
        raise JourneyFailure("no desktop entry at " + path)
    fields = entry["Desktop Entry"]
    program = os.path.join(prefix, "bin", fields["Exec"].split()[0])
    icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps",
                        fields["Icon"] + ".svg")
    for what, needed in (("program", program), ("icon", icon),
                         ("metainfo", os.path.join(prefix, "share", "metainfo",
                                                   APP_ID + ".metainfo.xml"))):
        if not os.path.exists(needed):
            raise JourneyFailure("the entry's %s is not installed: %s" % (what, needed))
    step("the menu entry names %s and its icon" % program)
    return program


def mapped_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[-1] for line in maps if line.rstrip().endswith(".so")}


def installed_program(session):
    build_dir = os.path.dirname(os.path.dirname(os.path.realpath(session.binary)))
    prefix = os.path.join(session.root, "prefix")
    install(build_dir, prefix)
    session.binary = menu_entry(prefix)
    session.start_app()
    see_welcome(session)
    home = os.path.realpath(prefix) + os.sep
    loaded = mapped_libraries(session.app.pid)
    for name in LOADED_LIBRARIES:
        paths = [p for p in loaded if os.path.basename(p) == name]
        if not paths or not all(p.startswith(home) for p in paths):
            raise JourneyFailure("%s is loaded from %s, not from the prefix" % (name, paths))
    step("the program, libapp and the plug-ins run from the prefix, not the build tree")


JOURNEYS = {
    "installed_program": installed_program,
}
