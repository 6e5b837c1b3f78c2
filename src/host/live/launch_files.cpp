/*
 * Finds the player's folder, takes its lock, loads the settings and settles which disc the run
 * uses. The steps share one LaunchFiles: readLaunchFiles fills it from disk, settleLaunchFiles
 * locks and tidies the folder and replaces the settings, and setUpDisc then reads the folder and
 * the disc setting from it. Paths for the run go out through RaceOptions as narrow text, where an
 * empty string means there is no usable path. A step that must stop the start returns a failure
 * whose text is written for the player, while lesser trouble goes to stderr as a warning and the
 * start goes on.
 */
#include "host/live/launch_files.hpp"

#include "assets/disc/directory_file_system.hpp"
#include "assets/disc/disc.hpp"
#include "config/settings_file.hpp"
#include "config/settings_merge.hpp"
#include "core/files.hpp"
#include "host/disc_choice.hpp"
#include "host/disc_leftovers.hpp"
#include "host/live/player_folder.hpp"
#include "host/message_box/message_box.hpp"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>

namespace varnel::host::live {

namespace fs = std::filesystem;

using core::Done;
using core::Outcome;
using core::pathText;

namespace {

// The way out of a run that found no disc and was given none.
constexpr const char* kNamingTheDisc =
    "name the disc with --disc <CHD or folder>, VARNEL_DISC_FOLDER or VARNEL_DISC_CHD";

// A folder given as the disc holds the disc's files, SYSTEM.CNF at its top:
// the refusal of one that does not, or nothing.
std::string notTheGamesFolder(const fs::path& disc) {
    // With an error code passed in, is_directory reports trouble as false instead of throwing, so
    // a missing path or a plain file gets no refusal from this check.
    std::error_code ec;
    if (!fs::is_directory(disc, ec)) return {};
    auto folder = assets::openFolder(disc);
    // A folder that cannot be opened is not refused here: the message below speaks of a missing
    // SYSTEM.CNF, and that has not been established.
    if (!folder.ok) return {};
    auto found = folder.value->stat("SYSTEM.CNF");
    // Refusal needs a stat that succeeded and found no entry. A failed stat proves nothing about
    // the file, so it passes as well.
    if (!found.ok || found.value) return {};
    return pathText(disc) +
           " is not the game's disc: a folder of the disc's files has SYSTEM.CNF at its top, and this one has none; "
           "name the folder the disc's files were copied into, or the disc's CHD";
}

// The process number the holder of a lock file wrote in it; 0 when it wrote
// none (or the file cannot be read without waiting).
long lockHolder(const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting if the name turns out to be a pipe, and O_NOFOLLOW
    // makes it fail on a symbolic link. Either way the caller merely loses the number in its
    // message.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[24] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // An empty file is possible while another run holds the lock, because holdPlayerFiles takes
    // the lock first and writes its number afterwards.
    if (got <= 0) return 0;
    long number = 0;
    // Digits are read up to the first other character, so "4321\n" gives 4321 and text with no
    // leading digit gives 0. The bound is tested before a digit is added, so at most nine
    // significant digits are taken (99999999 can still grow to 999999999), which fits even a
    // 32-bit long.
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && number < 100000000; ++i)
        number = number * 10 + (text[i] - '0');
    return number;
}

// A file given as the disc is an image the disc readers open: the refusal
// of one they cannot, or nothing.
std::string notADiscImage(const fs::path& disc) {
    std::error_code ec;
    // Folders and missing paths pass through without a refusal; folders are the business of
    // notTheGamesFolder.
    if (!fs::is_regular_file(disc, ec)) return {};
    // The disc is opened purely as a trial: the result is dropped on return, and the error text is
    // all that is used from it.
    auto opened = assets::openDisc(disc);
    if (opened.ok) return {};
    return pathText(disc) + " cannot be read as the game's disc (" + opened.error +
           "): name a CHD image of the game's disc, or the folder its files were copied into";
}

} // namespace

// Takes the lock, then records this process's number in the same file, which is what lockHolder
// reads when a second run is turned away. The caller has to keep the returned lock for as long as
// it writes to the folder.
Outcome<core::LockFile> holdPlayerFiles(const fs::path& folder) {
    const fs::path path = folder / "varnel.lock";
    core::LockFile lock = core::openLockFile(path);
    if (lock.state() == core::LockFile::Error) return Outcome<core::LockFile>::failure(std::string(lock.error()));
    if (lock.state() == core::LockFile::Busy) {
        // The number serves the message alone. With 0 the text falls back to "another Varnel", and
        // the run is refused just the same.
        const long holder = lockHolder(path);
        const std::string who =
            holder > 0 ? "another Varnel (process " + std::to_string(holder) + ")" : "another Varnel";
        return Outcome<core::LockFile>::failure(
            who + " is running on the player's files in " + pathText(folder) + " (it holds " + pathText(path) +
            "): two runs on one folder could lose a save; close the other one first, or give this one other files "
            "(a copy of the program in a folder of its own)");
    }
    const std::string number = std::to_string(::getpid()) + "\n";
    // The old content is cut off only after the Busy and Error returns above, so a run that is
    // refused leaves the holder's number in place. The truncation also removes what an earlier,
    // longer number would leave behind the new one.
    if (::ftruncate(lock.descriptor(), 0) != 0 ||
        !core::writeAll(lock.descriptor(),
                        std::span(reinterpret_cast<const std::uint8_t*>(number.data()), number.size())))
        return Outcome<core::LockFile>::failure(core::fileErrorText("cannot write", path, errno));
    return lock;
}

// These settings are provisional: settleLaunchFiles still takes the career name from them while
// tidying, then replaces them with what loadSettings returns.
LaunchFiles readLaunchFiles() {
    LaunchFiles files;
    PlayerFolder player = findPlayerFolder();
    files.folder = std::move(player.folder);
    files.besideProgram = player.besideProgram;
    files.note = std::move(player.note);
    // Without a folder there is no settings file: a relative name would read
    // whatever folder the program was started from.
    if (!files.folder.empty()) files.settings = readSettingsFile(files.folder / "varnel.ini", false, false).settings;
    return files;
}

std::string codePageText() {
    // The encoding of the user's locale, asked without changing the process's.
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    // newlocale fails when the environment names a locale that is not installed. The fallback is
    // the name glibc gives plain ASCII, the encoding of the "C" locale.
    if (user == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
    const char* codeset = ::nl_langinfo_l(CODESET, user);
    // The text is copied before freelocale, since the string nl_langinfo_l returns may belong to
    // the locale object.
    std::string text = codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
    ::freelocale(user);
    return text;
}

std::string narrowPathSetting(const fs::path& path, const char* what) {
    // An empty path is a setting that was not given, so it comes back empty without the warning
    // below.
    if (path.empty()) return {};
    auto narrow = core::narrowPathText(path);
    if (!narrow) {
        std::fprintf(stderr,
                     "warning: the %s path %s has characters this system's code page cannot hold: it is not used\n",
                     what, pathText(path).c_str());
        return {};
    }
    return *narrow;
}

// Has the shape of a RepairQuestion, so settleLaunchFiles can hand it to loadSettings, which
// receives the problem text from wherever the trouble was found.
bool askRepairSettings(const std::string& problem) {
    return core::askYesNoWarning(
        "Varnel's settings have a problem",
        problem +
            "\n\nRepair it? The lines that do not read are set back to their defaults and the rest is kept; "
            "the file as it is now is kept beside it as varnel.ini.bad.\n\nNo quits, and leaves the file as it is.");
}

// The order matters: lock, tidy, load the settings, then derive paths from them. Expects
// readLaunchFiles to have filled in the folder.
Outcome<Done> settleLaunchFiles(LaunchFiles& files, RaceOptions& options, const LaunchPolicy& policy) {
    std::printf("player's files: %s (code page %s)\n", pathText(files.folder).c_str(), codePageText().c_str());
    if (!files.note.empty()) std::fprintf(stderr, "warning: %s\n", files.note.c_str());
    if (files.folder.empty()) {
        // Every file would land in the folder the program was started from.
        if (policy.writePlayerFiles)
            return Outcome<Done>::failure("Varnel has no folder for the player's files, so it writes nothing and "
                                          "stops (set HOME or XDG_DATA_HOME to a folder it can use, or put varnel "
                                          "in a folder it can write)");
        // A run that writes nothing can go on without a folder. It keeps the settings it came
        // with, and the options are left untouched.
        return Done{};
    }
    if (policy.writePlayerFiles) {
        // Before anything in the folder is tidied: another run's temporary
        // files are its own.
        // The tests run many windows of one program side by side, each
        // tidying nothing of the others' (VARNEL_SHARED_PLAYER_FILES).
        const char* shared = std::getenv("VARNEL_SHARED_PLAYER_FILES");
        // Just the exact value "1" turns sharing on; unset, empty or "true" leaves the lock
        // required.
        const bool sharedFiles = shared != nullptr && std::string_view(shared) == "1";
        // A lock already held in files is kept, so settling the same LaunchFiles again does not
        // contend with itself.
        if (!sharedFiles && files.lock.state() != core::LockFile::Held) {
            auto held = holdPlayerFiles(files.folder);
            if (!held.ok) return Outcome<Done>::failure(std::move(held.error));
            files.lock = std::move(held.value);
        }
        // The career file's name comes from the settings read at start, because loadSettings has
        // not run yet; ownFileNames needs it to list the files that belong to the player.
        for (const std::string& line :
             removeLeftovers(files.folder, 600, ownFileNames(files.folder, files.settings.career)))
            std::printf("%s\n", line.c_str());
        const EarlierUnpack earlier = clearEarlierUnpack(files.folder / "disc");
        if (earlier == EarlierUnpack::removed) std::printf("removed an unfinished unpack an earlier start left\n");
        // While another start unpacks, what lies beside "disc" may be its own.
        if (earlier != EarlierUnpack::running)
            for (const std::string& line : removeLeftoverAsides(files.folder / "disc"))
                std::printf("%s\n", line.c_str());
    }
    // An empty RepairQuestion tells loadSettings that there is nobody to ask.
    const RepairQuestion ask = policy.askToRepair ? RepairQuestion(askRepairSettings) : RepairQuestion();
    const fs::path settingsPath = files.folder / "varnel.ini";
    SettingsLoad load = loadSettings(settingsPath, policy.writePlayerFiles, ask);
    if (load.made) std::printf("made %s with the default settings\n", pathText(settingsPath).c_str());
    for (const std::string& warning : load.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    // Outcome 2 gets a notice on screen as well as the failure text. It has to come before the
    // next line, which moves the note away.
    if (load.outcome == 2) core::showNotice("Varnel's settings could not be repaired", load.note, true);
    if (load.outcome != 0) return Outcome<Done>::failure(std::move(load.note));
    if (load.repaired)
        std::printf("repaired %s (the old file is %s.bad)\n", pathText(settingsPath).c_str(), "varnel.ini");
    files.settings = load.settings;
    if (policy.playedByHand) {
        // Runs after files.settings is replaced, so both the copy and the paths below follow the
        // career name as loaded or repaired.
        const std::string copied = copyFromOldFolder(PlayerFolder{files.folder, files.besideProgram, files.note},
                                                     perUserFolder(), core::pathFromUtf8(files.settings.career));
        if (!copied.empty()) std::printf("%s\n", copied.c_str());
        options.careerFile = narrowPathSetting(resolveAgainst(files.folder, files.settings.career), "career");
        options.lastRaceFile = narrowPathSetting(files.folder / "last_race.vrpl", "last race");
        options.dlssFolder = narrowPathSetting(files.folder / "dlss", "DLSS files");
    }
    return Done{};
}

Outcome<Done> setUpDisc(LaunchFiles& files, RaceOptions& options, const LaunchPolicy& policy,
                        const std::string& chdPath) {
    DiscRequest request = discSourceFromEnvironment(options, policy, files.folder, files.settings.disc, chdPath);
    if (files.folder.empty() && request.setUpAllowed) {
        // No player's files: nothing to find there and nowhere to unpack.
        request.setUpAllowed = false;
        request.mayAsk = false;
        request.droppedChd.clear();
    }
    // The whole path of the unpack folder is tested, since a character in any parent folder can
    // fail to convert. Unlike the case above, setUpAllowed stays as it was; the question and the
    // dropped CHD are withdrawn.
    if (request.setUpAllowed && !core::narrowPathText(files.folder / "disc")) {
        std::fprintf(stderr,
                     "warning: %s has characters this system's code page cannot hold: Varnel cannot unpack "
                     "the disc there; move varnel to another folder or name the disc with --disc\n",
                     pathText(files.folder).c_str());
        request.mayAsk = false;
        request.droppedChd.clear();
    }
    SystemDiscSetupUi system;
    QuietDiscSetupUi quiet;
    // The cast gives both branches the common base type, so the reference binds to one of the two
    // objects above rather than to a copy. Both live until the function returns, longer than
    // chooseDisc needs them.
    DiscSetupUi& ui = policy.showDialogs ? static_cast<DiscSetupUi&>(system) : quiet;
    DiscChoice choice = chooseDisc(request, ui, DiscOpener(openCheckedDisc));
    for (const std::string& line : choice.report) std::printf("%s\n", line.c_str());
    // This one failure gets the hint on naming a disc, as no disc was chosen at all; other
    // failures carry their own reason.
    if (choice.failed && choice.failure == kNoDiscChosen)
        return Outcome<Done>::failure("the disc is not set up: " + choice.failure + "; " + kNamingTheDisc);
    if (choice.failed) return Outcome<Done>::failure("the disc is not set up: " + choice.failure);
    if (choice.setting && policy.writePlayerFiles) {
        const fs::path settingsPath = files.folder / "varnel.ini";
        // A setting that cannot be saved is a warning and not a failure: this run already has its
        // disc in choice.path.
        auto saved = saveSetting(settingsPath, "game", "disc", *choice.setting);
        if (saved.ok)
            std::printf("%s: disc = %s\n", pathText(settingsPath).c_str(), choice.setting->c_str());
        else
            std::fprintf(stderr, "warning: %s\n", saved.error.c_str());
    }
    // Applies to every run, whichever way the disc was chosen, whereas the trial opening of an
    // image below is kept to runs played by hand.
    if (std::string refusal = notTheGamesFolder(choice.path); !refusal.empty())
        return Outcome<Done>::failure(std::move(refusal));
    if (policy.playedByHand) {
        // A run played by hand opens the disc in the background first, where
        // the first reader to fail would name itself, not the disc.
        if (std::string refusal = notADiscImage(choice.path); !refusal.empty())
            return Outcome<Done>::failure(std::move(refusal));
    }
    options.disc = narrowPathSetting(choice.path, "disc");
    return Done{};
}

} // namespace varnel::host::live
