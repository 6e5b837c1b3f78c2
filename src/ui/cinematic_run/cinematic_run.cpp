/*
 * Plays the cinematic one tick at a time and describes the result in a single reused frame. tick
 * empties the frame, scriptStep runs script words up to a wait, and in a camera shot
 * cameraShotStep picks the row; the returned row index then selects the camera, view record and
 * light. What must last between ticks sits in player_ and sparks_, while frame_ is rebuilt. init
 * comes before the first tick, because the run holds a pointer to the caller's CinematicState,
 * which has to outlive it.
 */
#include "ui/cinematic_run/cinematic_run.hpp"

#include <algorithm>
#include <bit>

namespace varnel::ui {

namespace {

// Scalars back to their defaults; the vectors emptied, keeping their
// storage, so that a steady run allocates nothing.
void resetFrame(CinematicFrame& f) {
    // Assigning a fresh frame would drop the vectors' buffers, so they are moved out first and
    // moved back after.
    std::vector<ParticleLayer> particles = std::move(f.particles);
    std::vector<FlareSprite> flares = std::move(f.flares);
    std::vector<CinematicPrimitive> cards = std::move(f.cardPrimitives);
    std::vector<SparkRecord> sparks = std::move(f.sparks);
    std::vector<std::uint8_t> music = std::move(f.musicEvents);
    f = CinematicFrame{};
    particles.clear();
    flares.clear();
    sparks.clear();
    music.clear();
    f.particles = std::move(particles);
    f.flares = std::move(flares);
    f.cardPrimitives = std::move(cards); // emptied only when no card is painted
    f.sparks = std::move(sparks);
    f.musicEvents = std::move(music);
}

std::array<float, 4> projectionHead(const ProjectionWords& w) { return {w[0], w[1], w[2], w[3]}; }

} // namespace

void CinematicFrame::assign(const CinematicFrame& other) { *this = other; }

void CinematicRun::init(const CinematicState& state) {
    cinematic_ = &state;
    player_ = ScriptPlayer{};
    sparks_ = SparkField{};
    resetFrame(frame_);
    // resetFrame carries the card primitives over with their contents, so a new run has to empty
    // them itself.
    frame_.cardPrimitives.clear();
}

void CinematicRun::releaseFrame() {
    if (!live) return;
    frame_ = CinematicFrame{};
    live = false;
}

// ended stays set until init, and scriptStep returns on it before anything that could call end
// again, so the stop event is sent at most once a run.
void CinematicRun::end(bool stopMusic) {
    frame_.phase = 2;
    frame_.done = true;
    if (stopMusic) frame_.musicEvents.push_back(kMusicStop);
    player_.position = 0;
    player_.shotFlags = 0;
    player_.waiting = false;
    player_.ended = true;
}

std::int32_t CinematicRun::scriptStep(const std::array<std::uint8_t, 4>& pads, CinematicServices& services) {
    ScriptPlayer& p = player_;
    CinematicFrame& f = frame_;
    f.tick = p.tickCount;
    p.tickCount = p.tickCount + 1;
    // Set early for the ticks that return before a shot is stepped, and again below because
    // cameraShotStep may change the view.
    f.view = p.view;
    if (p.ended) {
        f.phase = 2;
        f.done = true;
        return -1;
    }
    if (!p.started) {
        f.phase = 0;
        // warmUp counts from 0 to 5 over the first five ticks: the fifth sends the prepare event,
        // and the sixth is the first to ask mayStart. The tick that gets a yes still returns -1 in
        // phase 0, so the script's first word is read one tick later.
        if (p.warmUp == 4) f.musicEvents.push_back(kMusicPrepare);
        if (p.warmUp < 5) {
            p.warmUp = static_cast<std::uint8_t>(p.warmUp + 1);
        } else if (services.mayStart()) {
            f.musicEvents.push_back(kMusicStart);
            p.started = true;
        }
        return -1;
    }
    f.phase = 1;
    if (pads[0] != 0) {
        end(true);
        return -1;
    }
    const CinematicState& s = *cinematic_;
    // Runs words until a wait. waiting then holds the script still over the following ticks until
    // the shot ends, and as position has already moved past the wait, reading resumes at the word
    // after it.
    while (!p.waiting) {
        // The check refused scripts that run off their end without an End.
        if (p.position >= s.script.size()) {
            end(true);
            return -1;
        }
        const ScriptWord& word = s.script[p.position];
        const auto byte = static_cast<std::uint8_t>(word.argument & 0xFF);
        switch (word.opcode) {
            case 2:
                p.sceneChunk = byte;
                break;
            case 3:
                p.shotFlags = word.argument;
                break;
            case 4: {
                p.shot = byte;
                const ShotRecord& shot = s.shots[byte % kCinematicShotCount];
                p.shotKind = shot.kind == 1 ? 1 : 2;
                p.shotTick = 0;
                p.holdTicks = shot.holdTicks;
                p.cameraRow = 0;
                p.cardTick = 0;
                p.figureMask = shot.figureMask;
                p.card = shot.card;
                p.shotOver = false;
                if (p.shot == 13 || p.shot == 36) sparks_.sets = {};
                // The flash begins at 127 whatever the step; a shot with step 0 leaves a flash
                // already under way to fade on.
                if (shot.flashStep != 0) {
                    p.flashLevel = 127.0f;
                    p.flashStep = static_cast<float>(shot.flashStep);
                }
                break;
            }
            case 5:
                p.waiting = true;
                break;
            case 6:
                end(true);
                return -1;
            default:
                break;
        }
        p.position = p.position + 1;
    }
    f.shot = p.shot;
    f.shotKind = p.shotKind;
    f.shotTick = p.shotTick;
    f.shotFlags = p.shotFlags;
    f.sceneChunk = p.sceneChunk;
    f.card = p.card;
    f.cardTick = static_cast<std::uint16_t>(p.cardTick & 0xFFFF);
    std::int32_t row = -1;
    if ((p.shotFlags & 3) != 0 && p.shotKind == 1) row = cameraShotStep(pads, services);
    if ((p.shotFlags & 2) != 0) f.figureMask = p.figureMask;
    if ((p.shotFlags & 8) != 0 && p.shotKind == 2) {
        // The frame took cardTick before this count, so a card of length 3 is shown at 0, 1 and 2
        // and ends on the third tick. A length of 0 would not match here, and checkCinematicScript
        // refuses it.
        p.cardTick = p.cardTick + 1;
        if (p.cardTick == s.cardLengths[p.card % kCinematicCardCount]) p.shotOver = true;
    }
    f.view = p.view;
    p.shotTick = p.shotTick + 1;
    if (p.shotOver) {
        p.waiting = false;
        p.shotOver = false;
    }
    return row;
}

std::int32_t CinematicRun::cameraShotStep(const std::array<std::uint8_t, 4>& pads, CinematicServices& services) {
    ScriptPlayer& p = player_;
    CinematicFrame& f = frame_;
    const CinematicState& s = *cinematic_;
    f.cameraShot = true;
    // A hold of 3 gives three ticks without a row, then row 0. The view pads and the flash stand
    // still meanwhile.
    if (p.holdTicks != 0) {
        p.holdTicks = p.holdTicks - 1;
        f.holding = true;
        return -1;
    }
    // The mask wraps the view within 0 to 3, so stepping back from 0 gives 3; both pads together
    // cancel out.
    if (pads[2] != 0) p.view = static_cast<std::uint8_t>((p.view + 1) & 3);
    if (pads[1] != 0) p.view = static_cast<std::uint8_t>((p.view - 1) & 3);
    const ShotRecord& shot = s.shots[p.shot];
    const auto rows = static_cast<std::uint32_t>(shot.rows.size());
    if (rows == 0) {
        // The check refuses camera shots without rows; one ends at once.
        p.shotOver = true;
        return -1;
    }
    // With three rows the shot plays 0, 1 and 2, and is marked over in the tick that plays 2.
    const std::uint32_t row = p.cameraRow;
    p.cameraRow = p.cameraRow + 1;
    if (p.cameraRow >= rows) {
        p.cameraRow = 0;
        p.shotOver = true;
    }
    f.cameraRowValid = true;
    const ShotLightRecord& light = s.shotLights[p.shot];
    if ((p.shotFlags & 2) != 0) {
        const std::array<std::int8_t, 2> tracks = {light.figureTrack0, light.figureTrack1};
        for (std::size_t i = 0; i < 2; ++i) {
            if ((p.figureMask & (1u << i)) == 0) continue;
            sampleFigureTrackInto(s.figureSkeleton, s.figureTracks, static_cast<std::uint8_t>(tracks[i]), row, pose_);
            if (pose_.size() != 10) continue;
            f.figures[i].posed = true;
            std::copy(pose_.begin(), pose_.end(), f.figures[i].bones.begin());
        }
    }
    if (p.shot == 1) f.titleLevel = static_cast<std::uint8_t>(titleLevel(static_cast<std::int32_t>(row)));
    if (p.shot == 37) {
        f.particleFade =
            buildParticleLayers(static_cast<std::int32_t>(row), s.projection, *services.randomState(), f.particles);
        f.particlePicture = s.particlePicture;
    }
    if (p.shot == 13 || p.shot == 36) {
        // The sparks are seen from the row before: row 5 uses row 4's camera, row 0 its own. The
        // emitter itself is bone 9 at the current row.
        const CameraRow& previous = shot.rows[row == 0 ? 0 : row - 1];
        EmitterRecord e;
        e.shot = p.shot;
        e.row = static_cast<std::int32_t>(row);
        const std::array<float, 4> bone =
            sampleFigureBone(s.figureSkeleton, s.figureTracks, static_cast<std::uint8_t>(light.figureTrack0), row, 9);
        e.emitter = {bone[0], bone[1], bone[2]};
        e.focal = previous.focalLength;
        e.eye = previous.eye;
        e.heading = cameraHeading(previous);
        advanceSparks(sparks_, e, s.projection, *services.randomState(), f.sparks);
    }
    // A first step of 20 shows 127, 107, 88, 69. The step shrinks by a twentieth each time, so its
    // sum nears 20 times the first step; without the 0.5 floor a first step of 5 would total 100
    // and never bring 127 to zero.
    if (p.flashLevel != 0.0f) {
        const std::int32_t level = static_cast<std::int32_t>(p.flashLevel);
        f.flash = static_cast<std::uint8_t>(level > 255 ? 255 : level);
        p.flashLevel = p.flashLevel - p.flashStep;
        p.flashStep = p.flashStep * 19.0f / 20.0f;
        if (p.flashStep < 0.5f) p.flashStep = 0.5f;
        if (p.flashLevel < 0.0f) p.flashLevel = 0.0f;
    }
    return static_cast<std::int32_t>(row);
}

const CinematicFrame& CinematicRun::tick(const std::array<std::uint8_t, 4>& pads, CinematicServices& services) {
    resetFrame(frame_);
    const std::int32_t row = scriptStep(pads, services);
    CinematicFrame& f = frame_;
    const CinematicState& s = *cinematic_;
    if (f.shotKind == 2 && (f.shotFlags & 8) != 0 && f.phase == 1)
        paintCard(s.cardWords, s.cards, f.card, f.cardTick, pads[3], f.cardPrimitives);
    else
        f.cardPrimitives.clear();
    // Without a row (warm-up, hold, card, end) the camera, view record and light stay at their
    // defaults.
    if (row >= 0) {
        const CameraRow& r = s.shots[f.shot].rows[static_cast<std::size_t>(row)];
        f.camera = rowCamera(r, projectionHead(s.projection));
        f.focal = std::bit_cast<std::uint32_t>(r.focalLength);
        f.heading = cameraHeading(r);
        f.viewRecord = s.views[f.view][f.shot];
        f.k2 = std::bit_cast<std::uint32_t>(s.projection[2]);
        f.k3 = std::bit_cast<std::uint32_t>(s.projection[3]);
        f.light = buildShotLight(s.shotLights[f.shot], static_cast<std::uint32_t>(row));
        if (f.shot == 2) addFlares(s.strokeWords, s.pictureNumbers, s.projection, r.focalLength, f.camera, f.flares);
    }
    return frame_;
}

} // namespace varnel::ui
