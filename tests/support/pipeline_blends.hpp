#pragma once
// The fixed blend state of a pass's pipelines, checked against a table: for
// each row, the pipeline of those shaders that the recording device was
// asked for (the n-th such, for the n-th row of the same shaders) must have
// that blend on its first target. Factors are compared only where they
// matter: none of them when blending is off, the alpha ones only when alpha
// is written.

#include "support/recording_device.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace varnel::test {

struct ExpectedBlend {
    const char* vs;
    const char* ps;
    std::uint8_t enable;
    rhi::BlendFactor srcColour, dstColour, srcAlpha, dstAlpha;
    rhi::BlendOp colourOp;
    std::uint8_t writeMask;
    rhi::BlendOp alphaOp = rhi::BlendOp::Add;
};

// Blending off, every channel written.
inline ExpectedBlend blendOff(const char* vs, const char* ps, std::uint8_t writeMask = 0xF) {
    return {vs,
            ps,
            0,
            rhi::BlendFactor::One,
            rhi::BlendFactor::Zero,
            rhi::BlendFactor::One,
            rhi::BlendFactor::Zero,
            rhi::BlendOp::Add,
            writeMask};
}

// Every row that does not hold, one line each; empty when all hold.
inline std::string blendMismatches(const RecordingDevice& device, std::initializer_list<ExpectedBlend> rows) {
    auto same = [](const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; };
    std::string out;
    auto say = [&out](const ExpectedBlend& row, const char* what, unsigned want, unsigned got) {
        char line[256];
        std::snprintf(line, sizeof line, "%s/%s: %s %u, not %u\n", row.vs, row.ps, what, got, want);
        out += line;
    };
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        std::size_t nth = 0;
        for (auto before = rows.begin(); before != row; ++before)
            if (same(before->vs, row->vs) && same(before->ps, row->ps)) ++nth;
        const rhi::GraphicsPipelineDesc* found = nullptr;
        for (const auto& d : device.pipelines)
            if (same(d.vs.name, row->vs) && same(d.ps.name, row->ps) && nth-- == 0) {
                found = &d;
                break;
            }
        if (found == nullptr) {
            out += std::string(row->vs) + "/" + row->ps + ": no such pipeline\n";
            continue;
        }
        const rhi::TargetBlend& b = found->blend[0];
        if (b.writeMask != row->writeMask) say(*row, "write mask", row->writeMask, b.writeMask);
        if (b.enable != row->enable) say(*row, "blending", row->enable, b.enable);
        if (b.enable == 0 || row->enable == 0) continue;
        const auto u = [](auto v) { return static_cast<unsigned>(v); };
        if (b.srcColour != row->srcColour) say(*row, "colour source factor", u(row->srcColour), u(b.srcColour));
        if (b.dstColour != row->dstColour) say(*row, "colour target factor", u(row->dstColour), u(b.dstColour));
        if (b.colourOp != row->colourOp) say(*row, "colour operation", u(row->colourOp), u(b.colourOp));
        if ((row->writeMask & 8) == 0) continue;
        if (b.srcAlpha != row->srcAlpha) say(*row, "alpha source factor", u(row->srcAlpha), u(b.srcAlpha));
        if (b.dstAlpha != row->dstAlpha) say(*row, "alpha target factor", u(row->dstAlpha), u(b.dstAlpha));
        if (b.alphaOp != row->alphaOp) say(*row, "alpha operation", u(row->alphaOp), u(b.alphaOp));
    }
    return out;
}

} // namespace varnel::test
