#pragma once
// The host's answers to the game's routines that the menus call by address:
// the sound routines carried out on the menus' sound, the queries the menus
// wait on (the countdown, the race loader, the sound banks, picture sets and
// the 3D scene's readiness), the list of pictures the game asked for, and
// the game's random generator. A call it cannot carry out is reported once.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {

class MenuSound;

// What the menus' 3D scene tells the menus: whether the scene of the current
// plan is built (0 not yet, else 1 or 2), and whether a row (0 to 13) shows
// a car (1 shown, 0 not yet, 2 the row is not gated).
struct MenuCarGate {
    virtual ~MenuCarGate() = default;
    virtual std::int32_t readiness() const = 0;
    virtual std::int32_t carShown(std::int32_t row, std::int32_t car) const = 0;
};

// One picture set the game asked for: its key, its first picture and count.
struct PictureRequest {
    std::uint32_t key = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool operator==(const PictureRequest&) const = default;
};

// The release's picture set that a second request of its key keeps: key,
// first, count, and the other request's first and count; all 0 for none.
struct KeptPictureRequest {
    std::uint32_t key = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t otherFirst = 0;
    std::uint32_t otherCount = 0;
};
KeptPictureRequest keptPictureRequestOf(const std::array<std::uint32_t, 5>& words);

class HostMenuServices final : public ui::menu::MenuServices {
public:
    using Args = std::span<const std::int32_t>;

    HostMenuServices() = default;
    HostMenuServices(MenuSound* sound, bool quiet, KeptPictureRequest kept);
    ~HostMenuServices() override = default;
    HostMenuServices(const HostMenuServices&) = delete;
    HostMenuServices& operator=(const HostMenuServices&) = delete;

    // Carries out the routine the menus call from `site`; its answer.
    std::int32_t callRoutine(std::uint32_t site, std::uint32_t routine, Args args) override;
    // The game's generator on the seed word; 0 without one.
    std::int32_t nextRandom() override;
    // Answers a routine whose result the menus wait on.
    std::int32_t queryRoutine(std::uint32_t site, std::uint32_t routine, Args args) override;

    // Keeps the text and, unless quiet, prints it as a "menus: " line.
    void report(std::string text);
    void clearPictureRequests();

    const std::vector<std::int32_t>& pictureList() const { return pictureList_; }
    std::uint64_t pictureListChanges() const { return pictureListChanges_; }
    const std::vector<PictureRequest>& pictureRequests() const { return pictureRequests_; }
    const std::vector<std::string>& messages() const { return messages_; }

    MenuSound* sound = nullptr;
    const MenuCarGate* carGate = nullptr;
    // The answer to the game's race loader query; empty: the query answers 1.
    std::function<int()> raceLoaderHook;
    // How many of the game's countdown queries answer 0 next.
    std::int32_t countdown = 0;
    // The game's seed word of the frame being run; null between frames.
    std::uint32_t* seed = nullptr;
    std::uint64_t calls = 0;
    std::uint64_t callsThisFrame = 0;
    std::uint64_t randoms = 0;
    std::uint64_t queries = 0;
    // The music the game asked for while there is no sound.
    std::int32_t musicNumber = -1;
    KeptPictureRequest keptRequest;
    bool quiet = false;

private:
    std::int32_t callSound(std::uint32_t site, std::uint32_t routine, Args args);
    void reportOnce(std::pair<std::uint32_t, std::int32_t> key, const char* text);
    void requestPictures(PictureRequest request);

    bool soundFailureReported_ = false;
    std::set<std::pair<std::uint32_t, std::int32_t>> reported_;
    std::vector<PictureRequest> pictureRequests_;
    std::vector<std::int32_t> pictureList_; // picture numbers, as the art set takes them
    std::vector<std::int32_t> nextList_;
    std::uint64_t pictureListChanges_ = 0;
    std::vector<std::string> messages_;
};

} // namespace varnel::host
