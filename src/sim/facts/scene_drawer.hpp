#pragma once
// The drawer that owns a race's scene and draws pictures from the frame
// facts. The renderer implements it; a prepared race and the race stage hold
// one through this type.

namespace varnel::sim {

class SceneDrawer {
public:
    virtual ~SceneDrawer() = default;
};

} // namespace varnel::sim
