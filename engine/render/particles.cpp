/*
 * Simulates and draws particles. Play seeds the random source and rewinds the cycle, Update feeds
 * the frame time to Simulate, and Simulate first emits, then moves, ages and removes particles.
 * Birth values are sampled once in EmitOne and stored in world space, so moving the object later
 * does not move live particles. Render turns each particle into a rectangle of two triangles and
 * hands them all to the context in one draw.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"

namespace engine {
namespace {

float Uniform(std::mt19937& rng) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

}  // namespace

float MinMaxCurve::Sample(std::mt19937& rng) const {
  // A constant takes no number from the random source, so turning one into a range shifts all
  // later draws of the same seed.
  if (min == max) return min;
  return min + (max - min) * Uniform(rng);
}

Color MinMaxGradient::Sample(std::mt19937& rng) const {
  switch (mode) {
    case Mode::Color:
      return colorMin;
    case Mode::TwoColors:
      return Color::LerpUnclamped(colorMin, colorMax, Uniform(rng));
    case Mode::RandomColor:
      return gradient.Evaluate(Uniform(rng));
  }
  return colorMin;
}

void ParticleSystem::Awake() {
  if (main.playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Calling this while emitting changes nothing. After Stop it restarts the cycle, and particles
  // still alive stay.
  if (m_playing && m_emitting) return;
  // The drawn seed is stored in randomSeed, so a run can be repeated by keeping it and turning
  // useAutoRandomSeed off.
  if (useAutoRandomSeed) randomSeed = std::random_device{}();
  m_rng.seed(randomSeed);
  m_playing = true;
  m_emitting = true;
  m_time = 0;
  m_emitAccumulator = 0;
  m_nextBurst = 0;
}

void ParticleSystem::Stop(bool clear) {
  m_emitting = false;
  if (clear) m_particles.clear();
  // With particles still alive the system keeps playing; Simulate ends it once the last one has
  // died.
  if (m_particles.empty()) m_playing = false;
}

void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // At the limit new particles are dropped, not queued. A negative limit counts as 0.
  if (static_cast<int>(m_particles.size()) >= std::max(0, main.maxParticles)) return;
  Particle p;
  const float u = Uniform(m_rng), v = Uniform(m_rng);
  Vector3 offset;
  Vector3 dir{0, 1, 0};
  switch (shape.shapeType) {
    case ShapeType::Cone: {
      // Maps u from 0..1 to -angle..+angle around up: with angle 25, u = 0.5 goes straight up and
      // u = 0 leans 25 degrees to the left.
      const float a = (u * 2.0f - 1.0f) * shape.angle * kDeg2Rad;
      dir = {std::sin(a), std::cos(a), 0};
      offset = {(v * 2.0f - 1.0f) * shape.radius, 0, 0};
      break;
    }
    case ShapeType::Circle: {
      const float a = u * 2.0f * kPi;
      // The square root spreads births evenly over the disc's area: v = 0.25 gives half the
      // radius, and the inner half holds a quarter of the area.
      const float r = std::sqrt(v) * shape.radius;
      dir = {std::cos(a), std::sin(a), 0};
      offset = dir * r;
      break;
    }
    case ShapeType::Box:
      offset = {(u - 0.5f) * shape.boxSize.x, (v - 0.5f) * shape.boxSize.y, 0};
      break;
    case ShapeType::Edge:
      offset = {(u * 2.0f - 1.0f) * shape.radius, 0, 0};
      break;
  }
  Transform* t = transform();
  const Quaternion rot = t ? t->rotation() : Quaternion::identity();
  p.position = (t ? t->position() : Vector3::zero()) + rot * offset;
  p.velocity = rot * dir * main.startSpeed.Sample(m_rng);
  p.rotation = main.startRotation.Sample(m_rng);
  p.angularSpeed = motion.rotationSpeed.Sample(m_rng);
  p.size = main.startSize.Sample(m_rng);
  p.color = main.startColor.Sample(m_rng);
  // The floor keeps the lifetime above zero, because Render divides by it.
  p.lifetime = std::max(0.001f, main.startLifetime.Sample(m_rng));
  m_particles.push_back(p);
}

void ParticleSystem::Update() {
  Simulate(Time::deltaTime());
}

void ParticleSystem::Simulate(float seconds) {
  // Written as a negated test so that NaN is turned away along with zero and negative times.
  if (!(seconds > 0.0f)) return;
  if (!isStopped()) detail::NoteChange();  // the particles move
  // Emission.
  if (m_playing && m_emitting) {
    const float duration = std::max(0.0001f, main.duration);
    float remaining = seconds;
    while (remaining > 0.0f && m_emitting) {
      // Steps stop at the end of the cycle so its bursts and the restart come in order. With
      // duration 5, time 4.9 and 0.3 seconds to go, the steps are 0.1 and then 0.2 in the next
      // cycle.
      const float step = std::min(remaining, duration - m_time);
      const float end = m_time + step;
      // m_nextBurst walks the list once per cycle, which needs ascending times; the list is public
      // and may be filled in any order.
      std::sort(emission.bursts.begin(), emission.bursts.end(),
                [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
      if (emission.enabled) {
        while (m_nextBurst < emission.bursts.size() && emission.bursts[m_nextBurst].time <= end) {
          Emit(emission.bursts[m_nextBurst].count);
          ++m_nextBurst;
        }
        // The fraction is carried over so low rates still emit: rate 10 over 0.25 s gives 2.5, so
        // 2 are emitted and 0.5 waits for the next step.
        m_emitAccumulator += std::max(0.0f, emission.rateOverTime) * step;
        const int n = static_cast<int>(m_emitAccumulator);
        m_emitAccumulator -= static_cast<float>(n);
        Emit(n);
      }
      m_time = end;
      remaining -= step;
      if (m_time >= duration) {
        if (main.loop) {
          m_time = 0;
          m_nextBurst = 0;
        } else {
          m_emitting = false;
        }
      }
      if (step <= 0.0f) break;
    }
  }
  // Motion.
  const Vector3 gravity{0, -9.81f * main.gravityModifier, 0};
  // Clamped at 0 so that strong drag or a long step stops a particle instead of reversing it. Drag
  // 0.5 over 0.1 s keeps 0.95 of the velocity.
  const float damping = std::clamp(1.0f - motion.drag * seconds, 0.0f, 1.0f);
  for (Particle& p : m_particles) {
    p.velocity += gravity * seconds;
    p.velocity *= damping;
    p.position += p.velocity * seconds;
    p.rotation += p.angularSpeed * seconds;
    p.age += seconds;
  }
  std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!m_emitting && m_particles.empty()) m_playing = false;
}

void ParticleSystem::Render(RenderContext& context) {
  if (m_particles.empty()) return;
  const ResolvedShading shading = Shading();
  const Matrix4x4& m = context.worldToPixel();
  std::vector<raster::Vertex>& verts = context.scratch();
  verts.clear();
  std::vector<std::uint32_t> indices;
  indices.reserve(m_particles.size() * 6);
  const float aspect = main.aspect > 0 ? main.aspect : 1.0f;
  for (const Particle& p : m_particles) {
    Color c = p.color;
    if (motion.fadeOut > 0.0f) {
      const float left = 1.0f - p.age / p.lifetime;
      // With fadeOut 0.25, a particle aged 4.5 of 5 seconds has 0.1 left, so its alpha is
      // multiplied by 0.1 / 0.25 = 0.4.
      if (left < motion.fadeOut) c.a *= std::max(0.0f, left / motion.fadeOut);
    }
    const float hw = p.size * 0.5f, hh = p.size * aspect * 0.5f;
    const float a = p.rotation * kDeg2Rad;
    const float cs = std::cos(a), sn = std::sin(a);
    const Vector3 corners[4] = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    const auto base = static_cast<std::uint32_t>(verts.size());
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      const Vector3 w{p.position.x + corners[k].x * cs - corners[k].y * sn,
                      p.position.y + corners[k].x * sn + corners[k].y * cs, p.position.z};
      const Vector3 px = m.MultiplyPoint3x4(w);
      verts.push_back({px.x, px.y, kUV[k][0], kUV[k][1], c});
    }
    // Two triangles share the diagonal from corner 0 to corner 2; the second particle has base 4
    // and gets 4, 5, 6 and 4, 6, 7.
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
  }
  ResolvedShading s = shading;
  if (!sharedMaterial()) s.shader = ShaderKind::VertexColor;
  context.DrawPixels(verts, indices, s);
}

Bounds ParticleSystem::bounds() const {
  if (m_particles.empty()) return Renderer::bounds();
  Bounds b(m_particles.front().position, Vector3::zero());
  for (const Particle& p : m_particles) b.Encapsulate(p.position);
  return b;
}

}  // namespace engine
