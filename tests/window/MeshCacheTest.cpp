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

// The next game in the same window (the gallery's next moment) loads the same meshes as new
// assets after the old ones are destroyed: they are served from what is built, and only what no
// live asset has any more leaves.
TEST(MeshCache, TheNextGamesAssetsFindTheirRecipesBuilt) {
    MeshCache cache(CountingGpu::uploader());
    auto shared = roundedBox(0.2f), onlyFirst = roundedBox(0.3f);
    unsigned sharedVao = cache.get(*shared, 0, 1).vao;
    unsigned sharedFar = cache.get(*shared, 2, 1).vao;
    cache.get(*onlyFirst, 0, 1);
    cache.releaseGone();
    ASSERT_EQ(CountingGpu::live, 3);

    shared.reset();
    onlyFirst.reset();
    auto sharedAgain = roundedBox(0.2f), onlySecond = roundedBox(0.4f);
    int before = cache.bufferAllocations();
    EXPECT_EQ(cache.get(*sharedAgain, 0, 2).vao, sharedVao);
    EXPECT_EQ(cache.get(*sharedAgain, 2, 2).vao, sharedFar) << "its coarser cut is kept with it";
    EXPECT_EQ(cache.bufferAllocations(), before);
    cache.get(*onlySecond, 0, 2);
    EXPECT_EQ(cache.bufferAllocations(), before + 2) << "a recipe not seen before is built";
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 3) << "the first game's own recipe leaves once its frame is drawn";

    sharedAgain.reset();
    onlySecond.reset();
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 0);
}

// Where each game draws a frame or two (the gallery), a recipe the next game does not show waits
// the frames it is kept for, for a later game; then it leaves like any other.
TEST(MeshCache, ARecipeKeptUnusedWaitsItsFramesThenLeaves) {
    MeshCache cache(CountingGpu::uploader());
    cache.keepUnused(2);
    auto first = roundedBox(0.2f);
    unsigned built = cache.get(*first, 0, 1).vao;
    first.reset();
    cache.releaseGone();
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 1) << "two frames without it: still kept";
    auto later = roundedBox(0.2f);
    EXPECT_EQ(cache.get(*later, 0, 3).vao, built);
    later.reset();
    for (int frame = 0; frame < 3; ++frame) cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 0) << "the third frame without it lets it go";
}

// Two assets of one recipe draw one build; an edit moves only the edited asset to a build of its
// own, and the old one stays for the other.
TEST(MeshCache, AnEditedAssetLeavesTheBuildItSharedToTheOther) {
    MeshCache cache(CountingGpu::uploader());
    auto a = roundedBox(0.2f), b = roundedBox(0.2f);
    unsigned first = cache.get(*a, 0, 1).vao;
    EXPECT_EQ(cache.get(*b, 0, 1).vao, first);
    EXPECT_EQ(CountingGpu::live, 1);
    cache.releaseGone();

    a->recipe.radius = 0.35f;
    unsigned edited = cache.get(*a, 0, 2).vao;
    EXPECT_NE(edited, first);
    EXPECT_EQ(cache.get(*b, 0, 2).vao, first);
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 2);

    b->recipe.radius = 0.35f;  // now as the other: the old build has no asset left
    EXPECT_EQ(cache.get(*b, 0, 3).vao, edited);
    cache.releaseGone();
    EXPECT_EQ(CountingGpu::live, 1);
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
