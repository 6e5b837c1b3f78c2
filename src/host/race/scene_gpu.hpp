#pragma once
// What a race load asks of the graphics device: stage a drawer's scene,
// upload it in steps, draw with it, size the views, and let go of it. The
// windowed run and the runs on a device implement it over their device;
// least version of the interface (the device side fills it in).

#include "render/settings/viewport.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace varnel::render {
class SceneDrawer;
}

namespace varnel::host {

// A race's scene staged for the device; its owner frees it.
class PreparedScene {
public:
    virtual ~PreparedScene() = default;
};

// A buffer of the device that a race's ray-traced effects use.
class DeviceBuffer {
public:
    virtual ~DeviceBuffer() = default;
};

class SceneGpu {
public:
    virtual ~SceneGpu() = default;
    // 0: no ray queries; 1: ray queries.
    virtual std::uint8_t deviceFlag() = 0;
    virtual std::shared_ptr<DeviceBuffer> makeBuffer() = 0;
    virtual std::unique_ptr<PreparedScene> stage(render::SceneDrawer& drawer) = 0;
    // Uploads part of the staged scene, spread over `budget` more steps (0:
    // all that is left); true once the whole scene is up. The device's
    // out-of-memory error comes out as core::OutOfMemoryError.
    virtual bool uploadStep(PreparedScene& scene, std::uint32_t budget) = 0;
    virtual void setScene(std::unique_ptr<PreparedScene> scene) = 0;
    virtual void sizeViews(std::span<const render::PixelRect> viewports) = 0;
    // An empty placeholder scene in place of the one drawn so far.
    virtual void dropScene() = 0;
};

} // namespace varnel::host
