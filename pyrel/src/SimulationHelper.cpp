/*
 * Moves one particle over one time step: velocity, position, orientation and angle, with forces,
 * deflectors and the pull of a parent. UpdateParticle shifts the present state into the previous
 * fields, reads the over-life factors once and then takes either a plain integration or a path
 * that tests for contacts and tries the move up to three times. The context holds the deflectors
 * and forces, with tables filled per time by AddSwitches and parents sorted by AddParents; both
 * are filled before the look-ups that use them, and a look-up that finds nothing there falls back
 * to the live object. The functions of SimulationHelper at the end build a context for a single
 * call and hand over to the same code.
 */
#include <pyrel/SimulationHelper.h>

#include "ParticleMath.h"
#include "ParticleUpdate.h"

#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/lib/Collision.h>
#include <pyrel/lib/Numbers.h>

#include <cmath>

namespace oxel::pyrel {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace detail {

namespace {

using P = ParticleSystemProperty;

// Cuts off the fraction: 41.7 becomes 41. The switch tables are found by comparing this integer
// for equality, so a table helps only if it was added for the same truncated time.
int PropertyTimeOf(const Particle& particle) {
    return lib::TruncToInt32(particle.PropertyTime);
}

// dt of the last update in seconds, as a float.
float StepSeconds(const Particle& particle) {
    // A TimeStep of 40 gives 0.04. The product is formed in double and narrowed once, at the end.
    return static_cast<float>(particle.TimeStep * 0.001);
}

// Points and vectors are separate types; this allows positions to be subtracted as vectors.
KtVector3_32f ToVector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}
KtPoint3_32f Moved(const KtPoint3_32f& p, const KtVector3_32f& v) {
    return KtPoint3_32f(p.x + v.x, p.y + v.y, p.z + v.z);
}

// A switch of the particle's system read at one time for every deflector or force of an update: the
// first read is kept, so that a switch that cannot be read fails at the same point as when each
// item read it.
class SystemSwitch {
public:
    // Keeps a reference to the reader, which must outlive this object. Nothing is read until the
    // first call.
    SystemSwitch(const SystemReader& reader, ParticleSystemProperty property, int time)
        : reader_(reader), property_(property), time_(time) {}
    bool operator()() {
        // If Bool throws, read_ stays false and the next call tries again.
        if (!read_) {
            value_ = reader_.Bool(property_, time_);
            read_ = true;
        }
        return value_;
    }

private:
    const SystemReader& reader_;
    ParticleSystemProperty property_;
    int time_;
    bool read_ = false, value_ = false;
};

using ContactBuffer = InlineList<lib::Contact, 8>;

// Appends one contact for each deflector whose test succeeds, in the order of taking. It does not
// clear contacts, so entries already there remain.
template <typename Contacts, typename Ask>
void CollectContacts(const UpdateContext& context, const Participants& taking, Contacts& contacts,
                     Ask&& ask) {
    for (std::size_t k = 0; k < taking.size(); ++k) {
        // A fresh contact for each deflector, so that values left by a failed test cannot reach
        // the next one.
        lib::Contact contact{KtPoint3_32f(0.0f, 0.0f, 0.0f), KtVector3_32f(0.0f, 0.0f, 0.0f)};
        if (ask(*context.deflectors[taking[k]]->Shape(), contact))
            contacts.push_back(contact);
    }
}

// Passes the collider the particle's position alone, with no end point, in contrast to the segment
// test below.
template <typename Contacts>
void CollectSweptContacts(const UpdateContext& context, const Participants& taking, const Particle& particle,
                          Contacts& contacts) {
    CollectContacts(context, taking, contacts, [&](const Collider& collider, lib::Contact& contact) {
        return collider.SweptCollision(particle.Position, contact.Point, contact.Normal);
    });
}

template <typename Contacts>
void CollectSegmentContacts(const UpdateContext& context, const Participants& taking,
                            const KtPoint3_32f& point, const Particle& particle, Contacts& contacts) {
    CollectContacts(context, taking, contacts, [&](const Collider& collider, lib::Contact& contact) {
        return collider.Collision(particle.Position, point, contact.Point, contact.Normal);
    });
}

// The last segment of one update that met none of the deflectors taking part. A collider's answer
// depends on nothing but the segment while the update runs, so the same segment asked again meets
// none either: an update without a contact asks its three segment tests about one segment.
class MissedSegment {
public:
    // Both ends must match bit for bit. Once a contact has moved the particle, the start differs
    // and the colliders are asked again.
    bool Is(const KtPoint3_32f& a, const KtPoint3_32f& b) const {
        return valid_ && std::memcmp(&a, &a_, sizeof a) == 0 && std::memcmp(&b, &b_, sizeof b) == 0;
    }
    // Only the latest miss is kept; an earlier one is forgotten.
    void Set(const KtPoint3_32f& a, const KtPoint3_32f& b) {
        a_ = a;
        b_ = b;
        valid_ = true;
    }

private:
    KtPoint3_32f a_, b_;
    bool valid_ = false;
};

// The contact of the segment from the particle's position to point that is nearest to the
// particle, when the path meets a deflector.
[[gnu::always_inline]] inline bool NearestSegmentContact(const UpdateContext& context,
                                                         const Participants& taking, MissedSegment& missed,
                                                         const KtPoint3_32f& point, const Particle& particle,
                                                         lib::Contact& chosen) {
    // Saves asking the colliders again. Only misses are remembered, so a segment that met
    // something is always tested anew.
    if (missed.Is(particle.Position, point))
        return false;
    ContactBuffer contacts;
    CollectSegmentContacts(context, taking, point, particle, contacts);
    if (contacts.empty()) {
        missed.Set(particle.Position, point);
        return false;
    }
    // The particle would reach the nearest contact first, so it hides those behind it. chosen is
    // written only when true is returned, and callers must not read it otherwise.
    chosen = lib::Collision::NearestContact(particle.Position, contacts.data(), contacts.size());
    return true;
}

// What one update reads of the particle system and the parent, once: the over-life factors at the
// particle's curve time (its Life does not change during the update) and the attachment, the
// parent's last move times "attachStrength" (the parent does not move during it either).
struct UpdateFactors {
    KtVector3_32f acceleration;
    // Scales the move only; the stored velocity never takes it in.
    float speed;
    // A displacement for the whole step, in position units, so it is not multiplied by dt.
    KtVector3_32f attached;
    KtVector3_32f orientation;
    float spin;
};

[[gnu::always_inline]] inline UpdateFactors
ReadFactors(const UpdateContext& context, const SystemReader& reader, const Particle& particle) {
    UpdateFactors f;
    // The over-life curves are read at this time, while the attachment strength below is read at
    // the particle's property time.
    const int c = CurveTime(particle.Life);
    f.acceleration = reader.Floats3(P::AccelerationOverlifeX, c);
    f.speed = reader.Float(P::SpeedOverlife, c);
    // The strength is a percentage: at 50, k is 0.5, and a parent that moved by (2, 0, 0) carries
    // the particle by (1, 0, 0).
    const float k = reader.Float(P::AttachStrength, PropertyTimeOf(particle)) * 0.01f;
    f.attached = KtVector3_32f(0.0f, 0.0f, 0.0f);
    // At zero or below, the parent is not looked up at all and the attachment stays zero.
    if (k > 0.0f) {
        const auto follow = [&](const Particle& parent) {
            f.attached = (ToVector(parent.Position) - ToVector(parent.PreviousPosition)) * k;
        };
        const std::weak_ptr<Particle>& link = particle.Details().Parent;
        // The known parents answer without taking shared ownership. Otherwise lock keeps the
        // parent alive while it is read; if it no longer exists, the attachment stays zero.
        if (const Particle* parent = context.KnownParent(link))
            follow(*parent);
        else if (const std::shared_ptr<Particle> held = link.lock())
            follow(*held);
    }
    f.orientation = reader.Floats3(P::OrientationSpeedOverlifeX, c);
    f.spin = reader.Float(P::SpinOverlife, c);
    return f;
}

// Velocity + (Acceleration . acceleration factors) x dt.
[[gnu::always_inline]] inline KtVector3_32f IntegrateVelocity(const UpdateFactors& f,
                                                              const Particle& particle) {
    // With acceleration 10, factor 0.5 and dt 0.04, the velocity grows by 0.2. It reads
    // particle.Acceleration, which is how the caller feeds in the forces: it adds them to that
    // field for the duration of the move.
    const float dt = StepSeconds(particle);
    const KtVector3_32f a(particle.Acceleration.x * f.acceleration.x,
                          particle.Acceleration.y * f.acceleration.y,
                          particle.Acceleration.z * f.acceleration.z);
    return particle.Velocity + a * dt;
}

// (Position + attachment) + (Velocity x speed factor) x dt: the stored velocity is not scaled.
[[gnu::always_inline]] inline KtPoint3_32f IntegratePosition(const UpdateFactors& f,
                                                             const Particle& particle) {
    // Uses the velocity as it stands, so callers integrate the velocity first to move with the new
    // one. A velocity of 5 with speed factor 0.5 and dt 0.04 moves the particle by 0.1, plus the
    // attachment.
    const float dt = StepSeconds(particle);
    return Moved(Moved(particle.Position, f.attached), (particle.Velocity * f.speed) * dt);
}

[[gnu::always_inline]] inline KtVector3_32f IntegrateOrientation(const UpdateFactors& f,
                                                                 const Particle& particle) {
    // OrientationSpeed itself is left unscaled, so the factors of one step do not pile up in the
    // next.
    const float dt = StepSeconds(particle);
    const KtVector3_32f speed(particle.OrientationSpeed.x * f.orientation.x,
                              particle.OrientationSpeed.y * f.orientation.y,
                              particle.OrientationSpeed.z * f.orientation.z);
    return particle.Orientation + speed * dt;
}

[[gnu::always_inline]] inline float IntegrateAngle(const UpdateFactors& f, const Particle& particle) {
    const float dt = StepSeconds(particle);
    return ((particle.Spin * f.spin) * dt) + particle.Angle;
}

} // namespace

// Works out once, for one time, what would otherwise be evaluated for each particle: which
// deflectors and forces are active, and the pushes of directional forces. The per-item lists are
// indexed like deflectors and forces, so those must not change afterwards.
void UpdateContext::AddSwitches(int time) {
    // With every slot taken, the time is left out without an error; look-ups for it then read the
    // animations directly.
    if (switchCount == switches.size())
        return;
    Switches& s = switches[switchCount];
    s.time = time;
    s.deflectors.clear();
    s.forces.clear();
    for (const std::shared_ptr<Deflector>& deflector : deflectors)
        s.deflectors.push_back(ValueAt<bool>(deflector->Animation(), "active", time) ? 1 : 0);
    for (const std::shared_ptr<Force>& force : forces)
        s.forces.push_back(ValueAt<bool>(force->Animation(), "active", time) ? 1 : 0);
    // pushed[i] tells whether pushes[i] holds a result. A zero push alone could not, because zero
    // is also a possible answer.
    s.pushed.assign(forces.Count(), 0);
    s.pushes.assign(forces.Count(), KtVector3_32f(0.0f, 0.0f, 0.0f));
    s.everywhere.assign(forces.Count(), 0);
    for (std::size_t i = 0; i < forces.Count(); ++i) {
        const ForceStrategy& strategy = *forces[i]->Strategy();
        // Other laws keep pushed and everywhere at 0 and are evaluated for each particle.
        if (strategy.Type() != ForceStrategy::Directional)
            continue;
        // A push that cannot be worked out is left to the particle that needs it.
        try {
            // Order matters: if DirectionalPush throws, the flag on the next line is not reached
            // and stays 0.
            s.pushes[i] = strategy.DirectionalPush(time);
            s.pushed[i] = 1;
        } catch (const std::exception&) {
        }
        // The directional law gives the push wherever the collider has the point inside, which a
        // global collider always has.
        s.everywhere[i] =
            s.pushed[i] && dynamic_cast<const GlobalCollider*>(forces[i]->Shape().get()) ? 1 : 0;
    }
    // Holds indices, not flags: with deflectors 0 and 2 active and not global, and 1 inactive, it
    // is {0, 2}. The test has to agree with the one in ParticipantsOf that serves times without a
    // table.
    s.deflecting.clear();
    for (std::size_t i = 0; i < deflectors.Count(); ++i)
        if (s.deflectors[i] && deflectors[i]->Shape()->Type() != Collider::Global)
            s.deflecting.push_back(i);
    // Counted last: if something above throws, the half-filled slot stays beyond switchCount,
    // where the look-ups do not go.
    ++switchCount;
}

// Null has several meanings: no table for this time, a force that is not directional, or a push
// that could not be worked out. The pointer leads into the context's own table and is good only as
// long as that is.
const KtVector3_32f* UpdateContext::DirectionalPush(std::size_t index, int time) const {
    for (std::size_t i = 0; i < switchCount; ++i)
        if (switches[i].time == time)
            return switches[i].pushed[index] ? &switches[i].pushes[index] : nullptr;
    return nullptr;
}

// Both ways give the same answer; the table merely saves evaluating the animation. The time must
// match exactly, as there is no interpolation between tables.
bool UpdateContext::DeflectorActive(std::size_t index, int time) const {
    for (std::size_t i = 0; i < switchCount; ++i)
        if (switches[i].time == time)
            return switches[i].deflectors[index] != 0;
    return ValueAt<bool>(deflectors[index]->Animation(), "active", time);
}

bool UpdateContext::ForceActive(std::size_t index, int time) const {
    for (std::size_t i = 0; i < switchCount; ++i)
        if (switches[i].time == time)
            return switches[i].forces[index] != 0;
    return ValueAt<bool>(forces[index]->Animation(), "active", time);
}

// Stores the addresses of the vector's elements, not copies of the pointers. The carriers vector
// must outlive the context's use of them and must not grow or be reordered meanwhile.
void UpdateContext::AddParents(const std::vector<std::shared_ptr<Particle>>& carriers) {
    for (const std::shared_ptr<Particle>& carrier : carriers)
        parents.push_back(&carrier);
    // Ordered by ownership, which a weak_ptr can be compared by without locking it. The whole list
    // is sorted again after each call, so several lists may be added in turn.
    std::sort(parents.begin(), parents.end(),
              [](const std::shared_ptr<Particle>* a, const std::shared_ptr<Particle>* b) {
                  return a->owner_before(*b);
              });
}

const Particle* UpdateContext::KnownParent(const std::weak_ptr<Particle>& link) const {
    // The binary search relies on the order made by AddParents and has to use the same ownership
    // comparison.
    const auto at = std::lower_bound(parents.begin(), parents.end(), link,
                                     [](const std::shared_ptr<Particle>* known,
                                        const std::weak_ptr<Particle>& l) { return known->owner_before(l); });
    // The search yields the first parent that does not come before link. If link does not come
    // before it either, the two share ownership and it is the parent sought.
    if (at == parents.end() || link.owner_before(**at))
        return nullptr;
    return (*at)->get();
}

// particle.System is dereferenced, so it must be set. Without snapshots the reader is given a null
// one.
SystemReader UpdateContext::Reader(const Particle& particle) const {
    return SystemReader(*particle.System, snapshots ? snapshots->Find(particle.System.get()) : nullptr);
}

namespace {

// CalculateAccelerationDueToForces with the particle's reader found already.
[[gnu::always_inline]] inline KtVector3_32f
ForceAcceleration(const UpdateContext& context, const SystemReader& reader, const Particle& particle) {
    KtVector3_32f sum(0.0f, 0.0f, 0.0f);
    const int time = PropertyTimeOf(particle);
    // Looked up once for the loop over the forces. When it is null, ForceActive answers for each
    // force instead.
    const UpdateContext::Switches* switches = context.SwitchesAt(time);
    SystemSwitch forced(reader, P::IsForced, time);
    for (std::size_t i = 0; i < context.forces.Count(); ++i) {
        const Force& force = *context.forces[i];
        // Read before the system's own switch, and read even when that switch turns out to be off.
        const bool active = switches ? switches->forces[i] != 0 : context.ForceActive(i, time);
        // A massless particle would get an infinite acceleration.
        if (!(forced() && active) || std::fabs(particle.Mass) < 1e-6f)
            continue;
        // Stays null unless the table holds a push that was worked out, so the null test below
        // also covers a missing table.
        const KtVector3_32f* push = switches && switches->pushed[i] ? &switches->pushes[i] : nullptr;
        // Three ways, cheapest first: the push itself where it applies everywhere, the law with
        // the push supplied, or the law working everything out. Dereferencing push in the first
        // case is sound because AddSwitches sets everywhere only together with pushed.
        const KtVector3_32f f = switches && switches->everywhere[i] ? *push
                                : push ? force.Strategy()->Force(particle.Position, force.Shape(),
                                                                 particle.Seed, particle.PropertyTime, *push)
                                       : force.Strategy()->Force(particle.Position, force.Shape(),
                                                                 particle.Seed, particle.PropertyTime);
        // Force over mass: (6, 0, 0) on a mass of 2 adds (3, 0, 0). The mass test above also keeps
        // this from dividing by zero.
        sum += KtVector3_32f(f.x / particle.Mass, f.y / particle.Mass, f.z / particle.Mass);
    }
    return sum;
}

} // namespace

// Gives the share of the forces alone; the particle's own Acceleration is not included.
KtVector3_32f CalculateAccelerationDueToForces(const UpdateContext& context, const Particle& particle) {
    return ForceAcceleration(context, context.Reader(particle), particle);
}

// Splits v along the normal and along the surface, turns the first back scaled by bounce b and
// slows the second by friction f. n must have unit length. For n (0, 1, 0), v (3, -4, 0) and f and
// b of 0.5, vb is (0, 2, 0) and vt is (3, 0, 0); 4 x 0.5 does not exceed 9, so the result is (1.5,
// 2, 0).
KtVector3_32f DeflectVelocity(const KtVector3_32f& n, const KtVector3_32f& v, float f, float b) {
    const KtVector3_32f vb = n * (v * -b).Dot(n);
    const KtVector3_32f vn = n * v.Dot(n);
    const KtVector3_32f vt = v - vn;
    // A head-on hit has no slide to slow down. With no bounce either, the result is zero and the
    // particle comes to rest.
    if (vt.IsTiny())
        return vb;
    // The reflected normal speed, less friction, still beats the sliding speed: the slide is kept.
    if (vb.Dot(vb) * (1.0f - f) > vt.Dot(vt))
        return vb + vt;
    return vb + vt * (1.0f - f);
}

namespace {

// TakingPart with the particle's reader found already.
[[gnu::always_inline]] inline Participants
ParticipantsOf(const UpdateContext& context, const SystemReader& reader, const Particle& particle) {
    Participants taking;
    const int time = PropertyTimeOf(particle);
    const UpdateContext::Switches* switches = context.SwitchesAt(time);
    SystemSwitch deflected(reader, P::IsDeflected, time);
    if (switches) {
        // The system's switch is read as soon as there is a deflector, even if none is in the
        // list, just as the loop below does. A switch that cannot be read thus fails with or
        // without a table.
        if (context.deflectors.Count() != 0 && deflected())
            for (const std::size_t i : switches->deflecting)
                taking.push_back(i);
        return taking;
    }
    for (std::size_t i = 0; i < context.deflectors.Count(); ++i) {
        const bool active = context.DeflectorActive(i, time);
        // Global colliders are left out here, as they are when AddSwitches fills its list.
        if (deflected() && active && context.deflectors[i]->Shape()->Type() != Collider::Global)
            taking.push_back(i);
    }
    return taking;
}

} // namespace

// Returns indices into context.deflectors. Without deflectors the particle's reader is not even
// looked up.
Participants TakingPart(const UpdateContext& context, const Particle& particle) {
    if (context.deflectors.Count() == 0)
        return Participants();
    return ParticipantsOf(context, context.Reader(particle), particle);
}

// Works out the participants for this one call and appends to contacts without clearing it.
void CollectSweptContacts(const UpdateContext& context, const Particle& particle,
                          std::vector<lib::Contact>& contacts) {
    CollectSweptContacts(context, TakingPart(context, particle), particle, contacts);
}

// The segment runs from the particle's present position to point. No miss is remembered between
// calls.
void CollectSegmentContacts(const UpdateContext& context, const KtPoint3_32f& point, const Particle& particle,
                            std::vector<lib::Contact>& contacts) {
    CollectSegmentContacts(context, TakingPart(context, particle), point, particle, contacts);
}

namespace {

// Comes before the forces and the move, and changes the particle directly, so the rest of the
// update starts from the deflected velocity and the new place.
[[gnu::always_inline]] inline void HandleSweptCollision(const UpdateContext& context,
                                                        const Participants& taking, Particle& particle) {
    ContactBuffer contacts;
    CollectSweptContacts(context, taking, particle, contacts);
    if (contacts.empty())
        return;
    // The farthest contact is chosen here, whereas the segment tests take the nearest.
    const lib::Contact chosen =
        lib::Collision::FarthestContact(particle.Position, contacts.data(), contacts.size());
    particle.Velocity = DeflectVelocity(chosen.Normal, particle.Velocity, particle.Details().Friction,
                                        particle.Details().Bounce);
    // Placed 0.01 along the normal from the contact: for a point at the origin with normal (0, 1,
    // 0), that is (0, 0.01, 0). The segments tested afterwards therefore do not start on the
    // contact point itself.
    particle.Position = Moved(chosen.Point, chosen.Normal * 0.01f);
}

// First of the three segment tests: it corrects the velocity before the acceleration is applied
// and normally leaves the position alone, so the move can be worked out again from the same start.
[[gnu::always_inline]] inline void HandleCollidingContact(const UpdateContext& context,
                                                          const Participants& taking, MissedSegment& missed,
                                                          const KtPoint3_32f& point, Particle& particle) {
    // Without a move there is no segment to test. The comparison is with the particle's current
    // position, which the swept test may have changed.
    if (point == particle.Position)
        return;
    lib::Contact chosen;
    if (!NearestSegmentContact(context, taking, missed, point, particle, chosen))
        return;
    particle.Velocity = DeflectVelocity(chosen.Normal, particle.Velocity, particle.Details().Friction,
                                        particle.Details().Bounce);
    // A particle that the contact brought to rest sits on the surface.
    if (particle.Velocity.IsTiny())
        particle.Position = chosen.Point;
}

// Second test, made with the accelerated velocity. It catches a particle that the acceleration
// pushes back into the surface after its bounce.
[[gnu::always_inline]] inline void HandleRestingContact(const UpdateContext& context,
                                                        const Participants& taking, MissedSegment& missed,
                                                        const KtPoint3_32f& point, Particle& particle) {
    if (point == particle.Position)
        return;
    lib::Contact chosen;
    if (!NearestSegmentContact(context, taking, missed, point, particle, chosen))
        return;
    // A bounce of 0 removes the part along the normal and leaves only the slide: (3, -4, 0) on a
    // floor with friction 0.5 becomes (1.5, 0, 0).
    particle.Velocity = DeflectVelocity(chosen.Normal, particle.Velocity, particle.Details().Friction, 0.0f);
    // The last move of the update is then worked out from the surface.
    particle.Position = chosen.Point;
}

// Third test, and the one that commits the move. If the way is free, the particle takes the whole
// step to point.
[[gnu::always_inline]] inline void HandleFinalContact(const UpdateContext& context,
                                                      const Participants& taking, MissedSegment& missed,
                                                      const KtPoint3_32f& point, Particle& particle) {
    if (point == particle.Position)
        return;
    lib::Contact chosen;
    if (!NearestSegmentContact(context, taking, missed, point, particle, chosen)) {
        particle.Position = point;
        return;
    }
    // The velocity bounces for the next step, while the position stops at the contact; what was
    // left of this step's move is dropped.
    particle.Velocity = DeflectVelocity(chosen.Normal, particle.Velocity, particle.Details().Friction,
                                        particle.Details().Bounce);
    particle.Position = chosen.Point;
}

} // namespace

// Looks up the reader for callers that do not have one yet.
void UpdateParticle(const UpdateContext& context, Particle& particle, double time, double propertyTime) {
    UpdateParticle(context, context.Reader(particle), particle, time, propertyTime);
}

namespace {

// The moves of an update under forces and deflectors: apart from the plain path, which keeps its
// registers to itself.
[[gnu::noinline]] void MoveWithForcesAndContacts(const UpdateContext& context, const SystemReader& reader,
                                                 const UpdateFactors& f, Particle& particle) {
    // Settled once, as the property time that decides it does not change during the update.
    const Participants taking = ParticipantsOf(context, reader, particle);
    // Made anew for each update, since a miss means nothing once the time or the set of deflectors
    // is another.
    MissedSegment missed;
    HandleSweptCollision(context, taking, particle);
    // Saved after the swept test, so that v0 already contains its deflection.
    const KtVector3_32f a0 = particle.Acceleration;
    const KtVector3_32f v0 = particle.Velocity;
    // The forces are evaluated once, at the position after the swept test. Both velocity
    // integrations below use this sum.
    particle.Acceleration = a0 + ForceAcceleration(context, reader, particle);
    // A trial step that only serves to find p1, where the particle would end up if nothing were in
    // its way.
    particle.Velocity = IntegrateVelocity(f, particle);
    const KtPoint3_32f p1 = IntegratePosition(f, particle);
    // Undone so that the contact deflects the velocity from before the acceleration. Left in
    // place, the acceleration would be counted twice by the integration that follows.
    particle.Velocity = v0;
    HandleCollidingContact(context, taking, missed, p1, particle);
    // The integration that counts, starting from v0 or from what the contact made of it.
    particle.Velocity = IntegrateVelocity(f, particle);
    const KtPoint3_32f p2 = IntegratePosition(f, particle);
    HandleRestingContact(context, taking, missed, p2, particle);
    // Worked out again because the resting contact may have changed both velocity and position.
    // Without any contact, p1, p2 and p3 are the same point, and the remembered miss answers the
    // second and third tests.
    const KtPoint3_32f p3 = IntegratePosition(f, particle);
    HandleFinalContact(context, taking, missed, p3, particle);
    // The force share is taken out again; otherwise it would add up in the particle from step to
    // step.
    particle.Acceleration = a0;
}

} // namespace

void UpdateParticle(const UpdateContext& context, const SystemReader& reader, Particle& particle, double time,
                    double propertyTime) {
    // Old values are saved before new ones are written. Life and PreviousLife are not touched, so
    // the caller has to age the particle first.
    particle.PreviousTime = particle.Time;
    particle.Time = time;
    particle.TimeStep = particle.Time - particle.PreviousTime;
    particle.PreviousPropertyTime = particle.PropertyTime;
    particle.PropertyTime = propertyTime;
    // The frame before the move, which the direction is later measured from. CenterOfMass is saved
    // along with it, although nothing in this update changes it.
    particle.PreviousPosition = particle.Position;
    particle.PreviousCenterOfMass = particle.CenterOfMass;
    particle.PreviousOrientation = particle.Orientation;

    // Must follow the new PropertyTime, at which the attachment strength is read, and precede the
    // moves, which share these factors.
    const UpdateFactors f = ReadFactors(context, reader, particle);
    // The lists themselves decide, not the switches: a force that is present but inactive still
    // leads to the longer path.
    if (context.deflectors.Count() == 0 && context.forces.Count() == 0) {
        // Velocity before position, so that the move uses the velocity of the end of the step.
        particle.Velocity = IntegrateVelocity(f, particle);
        particle.Position = IntegratePosition(f, particle);
    } else {
        MoveWithForcesAndContacts(context, reader, f, particle);
    }
    // Contacts have no influence on rotation, so both paths end in the same two lines.
    particle.Orientation = IntegrateOrientation(f, particle);
    particle.Angle = IntegrateAngle(f, particle);
}

} // namespace detail

// The context lives for this call alone, and neither AddSwitches nor AddParents is called on it
// here. Updating many particles this way builds it anew for each one. The particle must not be
// null.
void SimulationHelper::UpdateParticle(const DeflectorPtrList& deflectors, const ForcePtrList& forces,
                                      const std::shared_ptr<Particle>& particle, double time,
                                      double propertyTime) {
    detail::UpdateParticle(detail::UpdateContext(deflectors, forces), *particle, time, propertyTime);
}

// The deflector list is empty because only the forces matter; the temporary lasts until the call
// has returned.
KtVector3_32f SimulationHelper::CalculateAccelerationDueToForces(const ForcePtrList& forces,
                                                                 const std::shared_ptr<Particle>& particle) {
    return detail::CalculateAccelerationDueToForces(detail::UpdateContext(DeflectorPtrList(), forces),
                                                    *particle);
}

// Appends to contacts, so a caller that reuses the vector has to clear it first. The particle
// itself is not changed.
void SimulationHelper::CollectSweptContacts(const DeflectorPtrList& deflectors,
                                            const std::shared_ptr<Particle>& particle,
                                            std::vector<lib::Contact>& contacts) {
    detail::CollectSweptContacts(detail::UpdateContext(deflectors, ForcePtrList()), *particle, contacts);
}

// Tests the straight way from the particle's position to point and, like the call above, only
// reports contacts without moving the particle.
void SimulationHelper::CollectSegmentContacts(const DeflectorPtrList& deflectors, const KtPoint3_32f& point,
                                              const std::shared_ptr<Particle>& particle,
                                              std::vector<lib::Contact>& contacts) {
    detail::CollectSegmentContacts(detail::UpdateContext(deflectors, ForcePtrList()), point, *particle,
                                   contacts);
}

} // namespace oxel::pyrel
