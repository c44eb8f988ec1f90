// Collider and force-law questions are const and keep their scratch local: threads asking about
// different particles at once get exactly what one thread gets. Run under ThreadSanitizer now and then.

#include "GeometryTestSupport.h"

#include <project/PropertyKeys.h>

#include <cstring>
#include <thread>

namespace pyreltest {
namespace {

// Every answer of one particle, as bytes, so that results compare bit for bit.
std::string Answers(const std::vector<ColliderPtr>& colliders, const std::vector<ForceStrategyPtr>& laws,
                    const KtPoint3_32f& p, std::uint32_t number) {
    std::string out;
    const auto put = [&out](const auto& value) {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const KtPoint3_32f q(p.x * 0.5f, p.y + 60.0f, p.z * -1.0f);
    for (const ColliderPtr& collider : colliders) {
        KtPoint3_32f point;
        KtVector3_32f normal;
        put(collider->IsInside(p));
        put(collider->FallOff(p));
        put(collider->IsMasking(p, q));
        put(collider->Collision(p, q, point, normal));
        put(point);
        put(normal);
        put(collider->SweptCollision(p, point, normal));
        put(point);
        put(normal);
        for (const ForceStrategyPtr& law : laws)
            put(law->Force(p, collider, number, 40.0));
    }
    return out;
}

TEST(ConcurrentQueries, ThreadsGetTheSameAnswersAsOneThread) {
    CompositionFixture f;
    Key(f.grade->Animation(), keys::kPosition, 0, KtPoint3_32f(0, 0, 0));
    Key(f.grade->Animation(), keys::kPosition, 40, KtPoint3_32f(10, 20, 40));
    const ColliderPtr layer = Collider::Create(Collider::Layer);
    layer->Animation().SetStaticValue("layerID", f.grade->ID());
    const ColliderPtr box = Collider::Create(Collider::Cuboid);
    Key(box->Animation(), "position", 0, KtPoint3_32f(0, 0, 0));
    Key(box->Animation(), "position", 40, KtPoint3_32f(5, 30, -10));
    box->Animation().SetStaticValue("rotationY", 30.0f);
    const std::vector<ColliderPtr> colliders = {box, layer, Collider::Create(Collider::Global)};
    for (const ColliderPtr& collider : colliders) {
        collider->Initialize(f.project, f.composition, f.effectLayer, 0);
        collider->Update(f.project, f.effectLayer, 40);
    }
    std::vector<ForceStrategyPtr> laws;
    for (auto kind : {ForceStrategy::Directional, ForceStrategy::Attraction, ForceStrategy::Detraction,
                      ForceStrategy::Turbulence}) {
        laws.push_back(ForceStrategy::Create(kind));
        laws.back()->Initialize();
    }

    std::vector<KtPoint3_32f> points;
    for (int x = -150; x <= 150; x += 25)
        for (int y = -150; y <= 250; y += 20)
            for (int z = -150; z <= 150; z += 30)
                points.emplace_back(float(x) + 0.3f, float(y), float(z) - 0.7f);
    std::vector<std::string> serial(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        serial[i] = Answers(colliders, laws, points[i], std::uint32_t(i));

    constexpr int kThreads = 4;
    std::vector<std::string> parallel(points.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Interleaved, so that neighbouring particles run on different threads.
            for (std::size_t i = std::size_t(t); i < points.size(); i += kThreads)
                parallel[i] = Answers(colliders, laws, points[i], std::uint32_t(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        differing += parallel[i] != serial[i];
    EXPECT_EQ(differing, 0u);
    // The grid meets the box's swept volume and crosses the layer, so those paths ran.
    std::size_t swept = 0;
    for (const KtPoint3_32f& p : points) {
        KtPoint3_32f point;
        KtVector3_32f normal;
        swept += box->SweptCollision(p, point, normal);
    }
    EXPECT_GT(swept, 0u);
}

} // namespace
} // namespace pyreltest
