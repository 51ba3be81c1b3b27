// The window's mesh cache without a GPU: what it keeps uploaded as mesh assets come and go, a
// level's own meshes (the gates' numbers, a glass floor's openings) included.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/Scenes.h"
#include "tests/support/ContentLevel.h"
#include "window/FrameScene.h"
#include "window/MeshCache.h"

using namespace engine;
using namespace window;

namespace {

// Counts what is on the "GPU"; every mesh gets a distinct non-zero id.
struct CountingGpu {
    static inline int live = 0, next = 0;
    static GpuMesh upload(const MeshData& data, bool closed) {
        ++live;
        GpuMesh g;
        g.vao = static_cast<unsigned>(++next);
        g.indexCount = static_cast<int>(data.indices.size());
        g.subMeshes = data.subMeshes;
        g.closed = closed;
        return g;
    }
    static void release(GpuMesh&) { --live; }
    static const GpuUploader& uploader() {
        static const GpuUploader u{upload, release};
        live = 0;
        return u;
    }
};

std::unique_ptr<Mesh> roundedBox(float radius) {
    auto m = std::make_unique<Mesh>();
    m->recipe.kind = RecipeKind::RoundedBox;
    m->recipe.radius = radius;
    m->recipe.segments = 16;
    return m;
}

}  // namespace

TEST(MeshCache, ADestroyedMeshsLevelsLeaveTheGpuAndTheOthersStay) {
    MeshCache cache(CountingGpu::uploader());
    auto kept = roundedBox(0.2f);
    auto passing = roundedBox(0.3f);
    cache.get(*kept, 0, 1);
    cache.get(*passing, 0, 1);
    cache.get(*passing, 2, 1);  // far off: a coarser cut of its own
    ASSERT_EQ(CountingGpu::live, 3);
    EXPECT_EQ(cache.liveMeshes(), 3);

    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 3);  // nothing died yet
    passing.reset();
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 1);
    EXPECT_EQ(cache.liveMeshes(), 1);

    // What stays is still served without being built again.
    int before = cache.bufferAllocations();
    cache.get(*kept, 0, 2);
    EXPECT_EQ(cache.bufferAllocations(), before);
    cache.clear();
    EXPECT_EQ(CountingGpu::live, 0);
}

// Each load of the gameplay scene builds its level's meshes anew; what the GPU holds must not grow
// with the number of levels played.
TEST(MeshCache, LevelAfterLevelTheMeshesOnTheGpuStayBounded) {
    ContentLevel level;
    std::string error;
    ASSERT_TRUE(level.launch(1, error)) << error;
    MeshCache cache(CountingGpu::uploader());
    FrameScene scene;
    int64_t frame = 0;
    std::vector<int> live;
    std::set<std::string> builtHere;
    for (int load = 0; load < 5; ++load) {
        if (load > 0) {
            // The next level, as a won level leads to.
            level.world().store().setInt("LevelNo", 1 + load);
            level.world().store().setInt("VisibleLevelId", 1 + load);
            ASSERT_TRUE(level.world().system<SceneManager>().reloadActiveScene());
            level.frames(3);
        }
        // Two frames drawn, near and far, as the window would.
        for (float pixels : {0.0f, 8.0f}) {
            scene.collect(level.world());
            for (Renderer* r : scene.renderers())
                if (Mesh* m = r->drawnMesh(); m && !m->recipe.empty()) {
                    cache.get(*m, pixels, ++frame);
                    if (m->name.rfind("ScoreLabel", 0) == 0 || m->name.find("(cut)") != std::string::npos)
                        builtHere.insert(m->name);
                }
            cache.releaseGone();
        }
        live.push_back(CountingGpu::live);
    }
    EXPECT_FALSE(builtHere.empty()) << "the level builds no meshes of its own: the check shows nothing";
    // The first level shows the most (the menu's pieces over it); the meshes of the levels before
    // are gone, so no later level holds more.
    for (size_t i = 1; i < live.size(); ++i) EXPECT_LE(live[i], live[0]) << "after load " << i + 1;
    level.close();
    scene = {};
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 0);
}
