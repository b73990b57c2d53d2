// The window's start and OK in the options dialog, and nothing else: the settings file named on
// the command line is loaded, one setting changed, and the file saved.
#include "platform/DateTime.h"
#include "settings/SettingsFile.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    vz::ScanSettings settings;
    vz::LoadSettings(argv[1], settings, vz::UserRegionalFormat());
    settings.SubDir = !settings.SubDir;
    return vz::SaveSettingsFile(argv[1], settings).saved ? 0 : 1;
}
