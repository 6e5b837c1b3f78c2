// The game's value animators, and the kit's calls of the game's animator
// routines, each recorded as a game routine call and carried out on the
// screen's copy.

#include "ui/menu/kit/kit.hpp"

namespace varnel::ui::menu::kit {

namespace {

constexpr std::size_t kHintSlide = 482;

// Adds through unsigned words, so a sum past the 32-bit range wraps round instead of being a
// signed overflow, which the language leaves undefined.
std::int32_t wrappedAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Mirrors the run: the step turns and the origin moves to the other end.
void mirror(Animator& a) {
    // With min 0, max 100, origin 20 and step 5, the mirrored run has step -5 and origin 80.
    // Mirroring again gives 5 and 20 back, which is how undoReversal and advance take a reversal
    // away.
    a.step = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a.step));
    a.origin = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.max) + static_cast<std::uint32_t>(a.min) -
                                         static_cast<std::uint32_t>(a.origin));
}

// kReversed tells whether step and origin are mirrored at present, so the flag and the two fields
// have to change together.
void undoReversal(Animator& a) {
    if ((a.flags & Animator::kReversed) == 0) return;
    mirror(a);
    a.flags &= ~Animator::kReversed;
}

bool armed(const Animator& a) { return (a.flags & Animator::kArmed) != 0; }

// The callers record before they test the flags, so a refused call still leaves a record and uses
// up a sequence number.
void recordAnimatorCall(Kit& kit, std::uint32_t site, std::uint32_t routine, std::int32_t number) {
    kit.recordCall(kinds::gameCall, site, {static_cast<std::int32_t>(routine), number});
}

} // namespace

// The members are filled by position: the words must lie in the order of the struct's fields, and
// storeAt has to keep the same order.
Animator Animator::at(const std::uint32_t* words) {
    return {words[0],
            static_cast<std::int32_t>(words[1]),
            static_cast<std::int32_t>(words[2]),
            static_cast<std::int32_t>(words[3]),
            static_cast<std::int32_t>(words[4]),
            static_cast<std::int32_t>(words[5])};
}

void Animator::storeAt(std::uint32_t* words) const {
    words[0] = flags;
    words[1] = static_cast<std::uint32_t>(value);
    words[2] = static_cast<std::uint32_t>(origin);
    words[3] = static_cast<std::uint32_t>(step);
    words[4] = static_cast<std::uint32_t>(min);
    words[5] = static_cast<std::uint32_t>(max);
}

void Animator::advance() {
    if ((flags & (kArmed | kRunning)) != (kArmed | kRunning)) return;
    value = wrappedAdd(value, step);
    // Both edges belong to the range, and a value that steps past one is not clamped: from 0 by 4
    // within 0..10 it takes 4, 8 and 12, and the run ends holding 12.
    if (value >= min && value <= max) return;
    if ((flags & kReversed) != 0) {
        // A reversed run ends with its forward step and origin restored and without kFinished, so
        // animatorState then answers 0, not 2.
        mirror(*this);
        flags &= ~(kRunning | kReversed);
    } else {
        flags = (flags & ~kRunning) | kFinished;
    }
}

std::int32_t Kit::animatorSetup(std::uint32_t site, std::int32_t number, Animator& animator, std::int32_t origin,
                                std::int32_t min, std::int32_t max, std::int32_t step) {
    recordCall(kinds::gameCall, site, {0x2B6678, number, origin, min, max, step});
    // An animator stays armed after its run finishes, so it must be released or cleared before it
    // can be set up again. A min above max is refused too, as no origin fits. The value is not
    // touched here; it takes the origin when a run starts.
    if (armed(animator) || origin < min || origin > max) return -1;
    animator.flags |= Animator::kArmed;
    animator.origin = origin;
    animator.min = min;
    animator.max = max;
    animator.step = step;
    return 0;
}

std::int32_t Kit::animatorRestart(std::uint32_t site, std::int32_t number, Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B6720, number);
    if (!armed(animator)) return -1;
    undoReversal(animator);
    animator.flags = (animator.flags & ~Animator::kFinished) | Animator::kRunning;
    animator.value = animator.origin;
    return 0;
}

std::int32_t Kit::animatorForward(std::uint32_t site, std::int32_t number, Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B67D8, number);
    if (!armed(animator)) return -1;
    undoReversal(animator);
    // Unlike animatorRestart, a run under way keeps its current value and goes on from there; only
    // an idle animator jumps to its origin.
    if ((animator.flags & Animator::kRunning) == 0) {
        animator.value = animator.origin;
        animator.flags |= Animator::kRunning;
    }
    animator.flags &= ~Animator::kFinished;
    return 0;
}

std::int32_t Kit::animatorReverse(std::uint32_t site, std::int32_t number, Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B68A0, number);
    if (!armed(animator)) return -1;
    // The mirror comes before the start below, so an idle animator with origin 0 in 0..100 starts
    // at 100 and runs down, while one caught running at 40 turns back from 40. A second call while
    // reversed must not mirror again, or the run would turn forward.
    if ((animator.flags & Animator::kReversed) == 0) {
        mirror(animator);
        animator.flags |= Animator::kReversed;
    }
    if ((animator.flags & Animator::kRunning) == 0) {
        animator.value = animator.origin;
        animator.flags |= Animator::kRunning;
    }
    animator.flags &= ~Animator::kFinished;
    return 0;
}

void Kit::animatorStop(std::uint32_t site, std::int32_t number, Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B6960, number);
    animator.flags &= ~(Animator::kRunning | Animator::kFinished);
    if ((animator.flags & Animator::kReversed) == 0) return;
    mirror(animator);
    animator.flags = Animator::kReversed;
}

std::int32_t Kit::animatorState(std::uint32_t site, std::int32_t number, const Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B69E8, number);
    if ((animator.flags & Animator::kFinished) != 0) return 2;
    if ((animator.flags & Animator::kRunning) != 0) return 1;
    return armed(animator) ? 0 : -1;
}

std::int32_t Kit::animatorValue(std::uint32_t site, std::int32_t number, const Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B6AA0, number);
    return animator.value;
}

std::int32_t Kit::animatorRelease(std::uint32_t site, std::int32_t number, Animator& animator) {
    recordAnimatorCall(*this, site, 0x2B66E8, number);
    if (!armed(animator)) return -1;
    animator.flags = 0;
    return 0;
}

std::int32_t Kit::animatorClear(std::uint32_t site, Animator& animator) {
    recordCall(kinds::gameCall, site, {0x2C2FF8});
    if (!armed(animator)) return -1;
    animator.flags = 0;
    return 0;
}

void Kit::animatorTick(std::uint32_t site, Animator& animator) {
    recordCall(kinds::gameCall, site, {0x2B6AC0});
    animator.advance();
    // The slide lives in work words 482 to 487, so it is advanced as a copy and has to be stored
    // back. Each call moves it one step, whichever animator was passed.
    Animator slide = Animator::at(&work->word(kHintSlide));
    slide.advance();
    slide.storeAt(&work->word(kHintSlide));
}

} // namespace varnel::ui::menu::kit
