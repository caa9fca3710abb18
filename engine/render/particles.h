#pragma once
// A small particle system (the ending's confetti): emission over time and in
// bursts from a shape, gravity, drag, spin, lifetime and start colours drawn
// from a gradient. Particles live in world space and draw as coloured
// rectangles facing the camera, with the system's renderer settings.

#include <cstdint>
#include <random>
#include <vector>

#include "engine/math.h"
#include "engine/render/animation.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"
#include "engine/render/render_context.h"

namespace engine {

// A constant, or a random value between two constants.
struct MinMaxCurve {
  float min = 0;
  float max = 0;
  MinMaxCurve() = default;
  MinMaxCurve(float constant) : min(constant), max(constant) {}  // NOLINT: converts implicitly from a constant
  MinMaxCurve(float lo, float hi) : min(lo), max(hi) {}
  float Sample(std::mt19937& rng) const;
};

// A colour, a random colour between two, or a random colour of a gradient.
struct MinMaxGradient {
  enum class Mode { Color, TwoColors, RandomColor };
  Mode mode = Mode::Color;
  Color colorMin = Color::white();
  Color colorMax = Color::white();
  Gradient gradient;

  MinMaxGradient() = default;
  MinMaxGradient(const Color& c) : colorMin(c), colorMax(c) {}  // NOLINT
  MinMaxGradient(const Color& a, const Color& b) : mode(Mode::TwoColors), colorMin(a), colorMax(b) {}
  // A random colour of the gradient (evaluated at a uniform random time).
  explicit MinMaxGradient(const Gradient& g) : mode(Mode::RandomColor), gradient(g) {}
  Color Sample(std::mt19937& rng) const;
};

struct ParticleBurst {
  float time = 0;  // seconds after the start of the cycle
  int count = 0;
};

class ParticleSystem : public Renderer {
 public:
  struct MainModule {
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    MinMaxCurve startLifetime = 5.0f;
    MinMaxCurve startSpeed = 5.0f;
    MinMaxCurve startSize = 1.0f;
    float aspect = 1.0f;  // height / width of each particle
    MinMaxCurve startRotation = 0.0f;  // degrees
    MinMaxGradient startColor;
    float gravityModifier = 0.0f;  // × 9.81 world units / s² downwards
    int maxParticles = 1000;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
  };
  enum class ShapeType { Cone, Circle, Box, Edge };
  struct ShapeModule {
    ShapeType shapeType = ShapeType::Cone;
    float radius = 1.0f;
    float angle = 25.0f;          // cone: spread around the object's up, degrees
    Vector3 boxSize{1, 1, 0};     // box: size, emitting up
  };
  struct Motion {
    MinMaxCurve rotationSpeed = 0.0f;  // degrees / s
    float drag = 0.0f;                 // fraction of velocity lost per second
    float fadeOut = 0.0f;              // last fraction of the lifetime fading to transparent
  };

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  Motion motion;

  // Seed of the random source; with useAutoRandomSeed each Play draws a new one.
  std::uint32_t randomSeed = 0;
  bool useAutoRandomSeed = true;

  void Play();
  // Stops emitting; with clear the live particles go too.
  void Stop(bool clear = false);
  void Clear();
  // Adds particles now (also while stopped).
  void Emit(int count);
  // Advances the system by `seconds`.
  void Simulate(float seconds);

  // Playing from Play until stopped; a non-looping system stops by itself
  // once its duration is over and its last particle has died.
  bool isPlaying() const { return m_playing; }
  bool isEmitting() const { return m_playing && m_emitting; }
  bool isStopped() const { return !m_playing && m_particles.empty(); }
  int particleCount() const { return static_cast<int>(m_particles.size()); }
  float time() const { return m_time; }

  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float rotation = 0;       // degrees
    float angularSpeed = 0;   // degrees / s
    float size = 1;
    Color color;
    float lifetime = 1;
    float age = 0;
  };
  const std::vector<Particle>& particles() const { return m_particles; }

  void Render(RenderContext& context) override;
  Bounds bounds() const override;
  bool TracksChanges() const override { return true; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void EmitOne();

  std::vector<Particle> m_particles;
  std::mt19937 m_rng{0};
  bool m_playing = false;
  bool m_emitting = false;
  float m_time = 0;           // within the current cycle
  float m_emitAccumulator = 0;
  std::size_t m_nextBurst = 0;
};

}  // namespace engine
