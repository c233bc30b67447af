// Whether a General MIDI SoundFont is installed, asked of the files themselves: the MIDI tests skip on this, not on
// the engine's own finder (platform::midi::FindGeneralMidiSoundFont), so that a finder that misses an installed
// SoundFont fails them instead of skipping them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace test_support {

// True when one of the SoundFonts that Debian's General MIDI packages install (timgm6mb-soundfont, which
// scripts/setup.sh installs, fluid-soundfont-gm) or the alternatives' links to the chosen one can be read and starts
// as a SoundFont does (a RIFF file of form "sfbk", SF2 and SF3 alike).
inline bool GeneralMidiSoundFontInstalled() {
  static const char* const kPaths[] = {
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf3/default-GM.sf3",
  };
  for (const char* path : kPaths) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char head[12] = {};
    const bool whole = read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    close(fd);
    if (whole && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0) return true;
  }
  return false;
}

}  // namespace test_support
