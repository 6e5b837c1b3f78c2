#pragma once
// The music room: the game's tracks played one after another with their
// intros, jingles and effects, the player stepping between them, the track's
// number and title over a moving light show, and its fades. The room draws
// and sounds through two small interfaces; the kit's versions turn each
// request into a kit primitive or a game routine of the host's services.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace varnel::ui::menu::music_room {

// A text as the room names it: kind 1 an executable string, 2 a format with
// one number, 3 a format with one string, 4 an inline label of a routine, 5
// a cut of another text to `maxLength` bytes, 6 the empty text.
struct RoomText {
    std::uint8_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint8_t maxLength = 0;
    std::uint8_t innerKind = 0;
};

class MusicRoomPainter {
public:
    virtual ~MusicRoomPainter() = default;
    virtual std::int32_t readWord(std::uint32_t site, std::int32_t index) = 0;
    virtual std::int32_t textWidth(std::uint32_t site, std::int32_t font, const RoomText& text) = 0;
    virtual void drawText(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, const RoomText& text,
                          std::uint32_t colourA, std::uint32_t colourB) = 0;
    virtual void drawLine(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask) = 0;
    virtual void drawArrow(std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t size,
                           std::int32_t direction, std::uint32_t colour) = 0;
    virtual float ease(std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale) = 0;
    virtual void drawQuad(std::uint32_t site, std::uint32_t address, std::uint32_t colour, std::int32_t mask,
                          std::int32_t blend) = 0;
    virtual void recordCallWords(std::uint32_t site, std::int32_t word) = 0;
    virtual void recordCall(std::uint32_t site, std::uint32_t routine, std::initializer_list<std::int32_t> ints) = 0;
    virtual std::uint32_t exeWord(std::uint32_t address) = 0;
};

class MusicRoomSound {
public:
    virtual ~MusicRoomSound() = default;
    virtual void startRamp(std::int32_t ramp, std::int32_t level, std::int32_t steps) = 0;
    virtual void setRampLevel(std::int32_t ramp, std::int32_t level) = 0;
    virtual std::int32_t rampLevel(std::int32_t ramp) = 0;
    virtual std::int32_t optionLevel(std::int32_t ramp) = 0;
    virtual std::int32_t levelWord(std::int32_t index) = 0;
    virtual std::int32_t trackLevelWord() = 0;
    virtual std::uint32_t startVoicePair(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                         std::int32_t e) = 0;
    virtual bool voicePairPlaying(std::uint32_t handle) = 0;
    virtual void stopVoicePair() = 0;
    virtual void stopAll() = 0;
    virtual bool soundPlaying() = 0;
    virtual void startSound(std::int32_t sound, std::int32_t a, std::int32_t b) = 0;
    virtual void startMusic(std::int32_t cue, std::int32_t flag) = 0;
    virtual bool musicReady() = 0;
    virtual void musicGo() = 0;
    virtual void stopMusic() = 0;
    virtual bool streamsReady() = 0;
    virtual void streamSetting(std::int32_t a, std::int32_t b) = 0;
    virtual void setUpStreams(std::int32_t a) = 0;
    virtual void setReverbDepth(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) = 0;
    virtual std::int32_t closeQuery() = 0;
    virtual void closeSetting(std::int32_t a) = 0;
    virtual void releaseGroup(std::int32_t key) = 0;
    virtual std::int32_t random() = 0;
};

struct MusicRoomTrack {
    std::uint32_t cue = 0;
    std::int32_t soundBase = 0;
    std::uint32_t length = 0;
    std::int32_t loops = 0;
};

struct MusicRoomTracks {
    std::array<MusicRoomTrack, 18> tracks{};
    std::uint32_t variant = 0;
    // 17 for variant 13, 18 for variant 14, else 14.
    std::int32_t count() const;
};

MusicRoomTracks readMusicRoomTracks(kit::ext::exe::ExeReader& reader, std::uint32_t variant);

// The room's state words by name.
namespace word {
inline constexpr std::size_t phase = 0, track = 1, infoShown = 2, jingles = 3, lightA = 6, lightB = 7, step = 8,
                             repeat = 9, stepFrames = 10, loopsLeft = 11, fading = 12, visible = 13, fadeDelay = 14,
                             fadeLevel = 15, fadeDirection = 16, introPair = 18, waitFrames = 19, animFrame = 20,
                             bumpLeft = 24, bumpRight = 25, bumpLeftSpeed = 26, bumpRightSpeed = 27, entry = 28,
                             cursor = 29, orderA = 30, orderB = 34, trackPair = 38, roomWord = 39;
}

// One room over its state words for a frame.
class MusicRoom {
public:
    MusicRoom(MusicRoomWords& state, const MusicRoomTracks& tracks) : s_(state), tracks_(tracks) {}
    void fade();
    void draw(MusicRoomPainter& painter);
    void scroll();
    // 1 stay, -98 leaving and not yet silent, -99 left, -1 a phase not known.
    std::int32_t step(std::uint16_t pressed, MusicRoomSound& sound);

    // The 1-based title entry of track number n (1..20), or -1.
    static std::int32_t titleEntry(MusicRoomPainter& painter, std::int32_t n);

private:
    std::int32_t i(std::size_t w) const { return static_cast<std::int32_t>(s_[w]); }
    void set(std::size_t w, std::int32_t v) { s_[w] = static_cast<std::uint32_t>(v); }
    std::uint8_t order(std::size_t first, std::size_t k) const;
    void setOrder(std::size_t first, std::size_t k, std::uint8_t v);
    std::int32_t phaseStep(MusicRoomSound& sound);
    std::int32_t trackStep(std::int32_t cursor, MusicRoomSound& sound);
    void playEffect(std::int32_t sound, MusicRoomSound& room);
    std::int32_t nextTrack(std::int32_t t) const;
    std::int32_t lastTrack() const;
    void changeTrack(std::int32_t to, MusicRoomSound& sound);
    std::uint32_t faded(MusicRoomPainter& painter, std::int32_t index, std::uint32_t site = 0x2A4DD4);
    void infoPanel(MusicRoomPainter& painter);
    void banner(MusicRoomPainter& painter);

    MusicRoomWords& s_;
    const MusicRoomTracks& tracks_;
};

class KitRoomPainter final : public MusicRoomPainter {
public:
    explicit KitRoomPainter(kit::Kit& kit) : kit_(kit) {}
    std::int32_t readWord(std::uint32_t site, std::int32_t index) override;
    std::int32_t textWidth(std::uint32_t site, std::int32_t font, const RoomText& text) override;
    void drawText(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, const RoomText& text,
                  std::uint32_t colourA, std::uint32_t colourB) override;
    void drawLine(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask) override;
    void drawArrow(std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t direction,
                   std::uint32_t colour) override;
    float ease(std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale) override;
    void drawQuad(std::uint32_t site, std::uint32_t address, std::uint32_t colour, std::int32_t mask,
                  std::int32_t blend) override;
    void recordCallWords(std::uint32_t site, std::int32_t word) override;
    void recordCall(std::uint32_t site, std::uint32_t routine, std::initializer_list<std::int32_t> ints) override;
    std::uint32_t exeWord(std::uint32_t address) override;
    // The text's value in the kit's text forms.
    std::uint32_t handleOf(const RoomText& text);

private:
    kit::Kit& kit_;
};

class KitRoomSound final : public MusicRoomSound {
public:
    explicit KitRoomSound(kit::Kit& kit) : kit_(kit) {}
    void startRamp(std::int32_t ramp, std::int32_t level, std::int32_t steps) override;
    void setRampLevel(std::int32_t ramp, std::int32_t level) override;
    std::int32_t rampLevel(std::int32_t ramp) override;
    std::int32_t optionLevel(std::int32_t ramp) override;
    std::int32_t levelWord(std::int32_t index) override;
    std::int32_t trackLevelWord() override;
    std::uint32_t startVoicePair(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                 std::int32_t e) override;
    bool voicePairPlaying(std::uint32_t handle) override;
    void stopVoicePair() override;
    void stopAll() override;
    bool soundPlaying() override;
    void startSound(std::int32_t sound, std::int32_t a, std::int32_t b) override;
    void startMusic(std::int32_t cue, std::int32_t flag) override;
    bool musicReady() override;
    void musicGo() override;
    void stopMusic() override;
    bool streamsReady() override;
    void streamSetting(std::int32_t a, std::int32_t b) override;
    void setUpStreams(std::int32_t a) override;
    void setReverbDepth(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override;
    std::int32_t closeQuery() override;
    void closeSetting(std::int32_t a) override;
    void releaseGroup(std::int32_t key) override;
    std::int32_t random() override;

private:
    std::int32_t call(std::uint32_t routine, std::initializer_list<std::int32_t> ints = {});
    kit::Kit& kit_;
};

} // namespace varnel::ui::menu::music_room

namespace varnel::ui::menu::screens {

// One frame of the music room kept in the row's pool; the room's answer in
// the result's first word (kind 0 even when it leaves). Without the
// executable: not ported, group and screen 255.
MenuResult musicRoom(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
