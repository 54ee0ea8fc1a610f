/*
 * Draws the running scene with OpenGL, lit by the chosen quality level and sky. render() gathers
 * the mesh renderers once, uploads what changed, fills a sun shadow map, then draws opaque pieces,
 * sprites, sky, blob shadows, see-through pieces and particles, in that order because the later
 * ones blend over the earlier. Impl holds the shared state: shader programs per quality level, and
 * GL copies of meshes and textures, cached by object address and checked by version. GL work needs
 * the window's context current; once the window is gone, drawing and clean-up return at once.
 */
#include "engine/render/RenderSystem.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MipChain.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"

namespace engine {

namespace {

// Column-major 4x4, as GL wants it.
struct Mat4 {
    // Starts as the identity, so the builders below set only the cells that differ. Element (row,
    // col) sits at col * 4 + row: the x translation, at(0, 3), is m[12]. This layout lets m go to
    // glUniformMatrix4fv with transpose off.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

// Applies right to left: a point put through mul(proj, view) meets the view first and the
// projection second, so the arguments cannot be swapped.
Mat4 mul(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

// General inverse (cofactors); used once a frame for the sky rays.
Mat4 inverse(const Mat4& a) {
    const float* m = a.m;
    // Each entry is a signed 3x3 cofactor already written to its transposed place, so one division
    // by the determinant finishes the inverse.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Mat4 r;
    // A matrix with a determinant this near zero has no usable inverse; the caller gets the
    // identity instead of infinities.
    if (std::fabs(det) < 1e-12f) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

// Maps a square of halfExtent to each side onto -1..1, and eye depths -n and -f onto -1 and 1.
// With n = 1 and f = 400, z = -1 gives (2 - 401) / 399 = -1 and z = -400 gives (800 - 401) / 399 =
// 1. There is no perspective: w stays 1.
Mat4 orthographic(float halfExtent, float n, float f) {
    Mat4 r;
    r.at(0, 0) = 1 / halfExtent;
    r.at(1, 1) = 1 / halfExtent;
    r.at(2, 2) = -2 / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 frustum(float fovYDeg, float ratio, float n, float f) {
    Mat4 r;
    // Dividing by 360 instead of 180 takes half the angle in the same step: 60 degrees gives 1 /
    // tan(30 degrees), about 1.73.
    float t = 1.0f / std::tan(fovYDeg * 3.14159265f / 360.0f);
    // The identity's 1 at (3, 3) has to go: here w must be -z alone, which the -1 at (3, 2)
    // supplies, so that the divide by w shrinks far things.
    std::memset(r.m, 0, sizeof r.m);
    r.at(0, 0) = t / ratio;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (n - f);
    r.at(2, 3) = 2 * f * n / (n - f);
    r.at(3, 2) = -1;
    return r;
}

// The engine looks along +Z (left-handed); GL eye space looks along -Z, so forward is negated.
Mat4 viewMatrix(const Vector3& p, const Quaternion& q) {
    Vector3 r = q * Vector3::right(), u = q * Vector3::up(), f = q * Vector3::forward();
    Mat4 v;
    // The rows are the camera's axes, so multiplying measures a world point along each one. The
    // last column takes off the camera's own position measured the same way, which puts the camera
    // at the origin.
    const Vector3 rows[3] = {r, u, -f};
    for (int i = 0; i < 3; ++i) {
        v.at(i, 0) = rows[i].x;
        v.at(i, 1) = rows[i].y;
        v.at(i, 2) = rows[i].z;
        v.at(i, 3) = -Vector3::dot(rows[i], p);
    }
    return v;
}

// The world matrix of an object with the 3x3 matrix for its normals, both column by column as the
// mesh vertex shader receives them.
struct ModelMats {
    Mat4 model;
    float normal[9];
};

// Builds each column from a rotated axis times its scale. Rotation and lossy scale are read
// separately, so the result is always three perpendicular axes, without shear. Normals use the
// reciprocal: a box squashed to 0.5 in y has its normal's y part multiplied by 2. An axis scaled
// to nearly zero contributes nothing instead of dividing by zero.
ModelMats modelMatrices(const Transform& t) {
    Vector3 p = t.position(), s = t.lossyScale();
    Quaternion q = t.rotation();
    Vector3 ax[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
    float sc[3] = {s.x, s.y, s.z};
    ModelMats out;
    for (int c = 0; c < 3; ++c) {
        out.model.at(0, c) = ax[c].x * sc[c];
        out.model.at(1, c) = ax[c].y * sc[c];
        out.model.at(2, c) = ax[c].z * sc[c];
        // Normals take the inverse scale, so squashed boxes still light correctly.
        float inv = std::fabs(sc[c]) > 1e-6f ? 1.0f / sc[c] : 0.0f;
        out.normal[c * 3 + 0] = ax[c].x * inv;
        out.normal[c * 3 + 1] = ax[c].y * inv;
        out.normal[c * 3 + 2] = ax[c].z * inv;
    }
    out.model.at(0, 3) = p.x;
    out.model.at(1, 3) = p.y;
    out.model.at(2, 3) = p.z;
    return out;
}

// Bodies are written once for desktop GL 3.3 and GLES 3 (where the first line reads
// "#version 300 es"); each program is built with the switches of one quality level.
const char* kHeader = "#version 330 core\n#ifdef GL_ES\nprecision highp float;\nprecision highp sampler2DShadow;\n#endif\n";

// Linear light in, display colour out: tone mapped (a fit of the ACES curve) where TONEMAP is
// on, then gamma encoded.
const char* kFinish = R"(
uniform float uExposure;
// Gamma 2.2 both ways by polynomials and a square root, within a step or two of 255 of pow()
// and far cheaper on a software renderer.
vec3 toLinear(vec3 c) {
    c = max(c, vec3(0.0));
    return c * c * (c * 0.305 + 0.695);
}
vec3 finish(vec3 c) {
#if TONEMAP
    c *= uExposure;
    c = (c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14);
#endif
    c = clamp(c, 0.0, 1.0);
    return 1.14 * sqrt(c) - 0.14 * c;
}
)";

// Attribute slots 0, 1 and 2 are position, normal and uv, the layout that upload() describes to
// GL. The normal leaves here at whatever length the inverse scale gives it; the fragment shader
// normalizes it after interpolation.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
#if SHADOW_TAPS > 0
uniform mat4 uLightViewProj;
out vec4 vLight;
#endif
void main() {
    vUv = aUv;
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
#if SHADOW_TAPS > 0
    vLight = uLightViewProj * w;
#endif
    vNormal = uNormalMat * aNormal;
    gl_Position = uViewProj * w;
}
)";

// Light is summed in linear space: ambient, sun times shadow, then lamps; highlights, reflections,
// glow and fog follow, and finish() encodes last. A lamp fades with the square of 1 - distance /
// range: with range 10, a surface 5 m away gets 0.25 of it. The two lamp arrays hold eight entries
// and must grow with RenderSettings::kMaxPointLights, since render() may send that many. With fog
// from 30 m at density 0.0025, a point 130 m away is 1 - exp(-0.25), about 22 %, fog colour.
const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uUseTex;
uniform vec2 uTexOffset;
uniform float uAlphaCut;
uniform vec3 uEmissive;
uniform float uGloss;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCamPos;
#if NORMAL_MAPS
uniform sampler2D uNormalTex;
uniform float uNormalStrength;
#endif
#if FOG
uniform vec3 uFogColor;
uniform vec2 uFog; // start (m), density (1/m)
#endif
#if POINT_LIGHTS
uniform int uPointCount;
uniform vec4 uPointPos[8]; // xyz, 1 / range
uniform vec3 uPointColor[8];
#endif
#if SHADOW_TAPS > 0
in vec4 vLight;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
#endif
out vec4 fragColor;

float sunShadow(float ndl) {
#if SHADOW_TAPS > 0
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Steeper to the sun needs more bias; each tap is a filtered comparison already.
    p.z -= 0.0006 + 0.0015 * (1.0 - ndl);
#if SHADOW_TAPS >= 9
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += texture(uShadowMap, p + vec3(vec2(x, y) * uShadowTexel * 1.2, 0.0));
    lit /= 9.0;
#else
    // One filtered comparison: a smooth edge a texel wide for the price of the old four taps.
    float lit = texture(uShadowMap, p);
#endif
    // Shadows fade out toward the square's rim instead of stopping at a line.
    vec2 e = abs(p.xy - 0.5) * 2.0;
    return mix(lit, 1.0, smoothstep(0.75, 1.0, max(e.x, e.y)));
#else
    return 1.0;
#endif
}

void main() {
    vec4 albedo = uColor; // linear already
    // Wrapping is the sampler's: no fract(), whose jump at each seam would pick the
    // smallest mip there and draw lines across tiled ground.
    if (uUseTex > 0.5) {
        vec4 t = texture(uTex, vUv + uTexOffset);
        albedo *= vec4(toLinear(t.rgb), t.a);
    }
    if (albedo.a < uAlphaCut) discard;
    vec3 n = vNormal;
    if (dot(n, n) < 1e-6) n = vec3(0.0, 1.0, 0.0);
    n = normalize(n);
    vec3 toCam = uCamPos - vWorld;
    // Two-sided: light the side the camera sees, whatever the winding.
    if (dot(n, toCam) < 0.0) n = -n;
#if NORMAL_MAPS
    // The tangent frame comes from screen-space derivatives of position and uv, so meshes
    // carry no tangents (the branch is uniform, so derivatives are sound inside it).
    if (uNormalStrength > 0.0) {
        vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
        vec2 duv1 = dFdx(vUv), duv2 = dFdy(vUv);
        vec3 c2 = cross(dp2, n), c1 = cross(n, dp1);
        vec3 t = c2 * duv1.x + c1 * duv2.x; // along +u
        vec3 b = c2 * duv1.y + c1 * duv2.y; // along +v
        float m = max(dot(t, t), dot(b, b));
        if (m > 1e-24) {
            vec3 d = texture(uNormalTex, vUv + uTexOffset).xyz * 2.0 - 1.0;
            float s = inversesqrt(m) * uNormalStrength;
            n = normalize(t * (s * d.x) + b * (s * d.y) + n * max(d.z, 0.05));
        }
    }
#endif
    vec3 toSun = -uSunDir;
    float ndl = max(dot(n, toSun), 0.0);
    float lit = ndl > 0.0 ? sunShadow(ndl) : 0.0;
#if HEMISPHERE
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
#else
    vec3 light = (uGroundAmbient + uSkyAmbient) * 0.5;
#endif
    light += uSunColor * (ndl * lit);
#if POINT_LIGHTS
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i].xyz - vWorld;
        float dist = length(d);
        float a = clamp(1.0 - dist * uPointPos[i].w, 0.0, 1.0);
        // Half-wrapped, so a lamp also lifts the sides turned a little away from it.
        float facing = dot(n, d) / max(dist, 1e-3) * 0.7 + 0.3;
        light += uPointColor[i] * (a * a * max(facing, 0.0));
    }
#endif
    vec3 c = albedo.rgb * light;
#if SPECULAR
    if (ndl > 0.0) {
        vec3 h = normalize(toSun + normalize(toCam));
        float shine = mix(8.0, 96.0, uGloss);
        c += uSunColor * (lit * uGloss * pow(max(dot(n, h), 0.0), shine) * (shine + 8.0) / 40.0);
    }
#endif
#if REFLECTIONS
    // Glossy paint mirrors the sky above and the ground below, most at grazing angles.
    vec3 v = normalize(toCam);
    vec3 r = reflect(-v, n);
    vec3 env = mix(uGroundAmbient, uSkyAmbient * 1.8, smoothstep(-0.15, 0.25, r.y));
    float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 4.0);
    c = mix(c, env, uGloss * uGloss * fresnel * 0.7);
#endif
    c += uEmissive;
#if FOG
    float f = 1.0 - exp(-max(length(toCam) - uFog.x, 0.0) * uFog.y);
    c = mix(c, uFogColor, f);
#endif
    fragColor = vec4(finish(c), albedo.a);
}
)";

// Reads only attribute 0, so the shadow pass can bind the same vertex arrays as the main pass and
// ignore their normals and uvs.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// The shadow framebuffer has no colour attachment, so this output goes nowhere; the depth that the
// rasterizer writes is the result.
const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Makes one triangle from gl_VertexID with no vertex buffer: ids 0, 1 and 2 give (-1,-1), (3,-1)
// and (-1,3), which covers the whole screen. Drawing it still needs a bound vertex array, which is
// what emptyVao is for.
const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0); // on the far plane: drawn where the cleared depth is left
}
)";

// Finds each pixel's view ray by taking its near and far points back to world space and
// subtracting them. Below the horizon the colour reaches uGround at d.y = -0.25, since -d.y * 4 is
// then 1. Stars come from hashing the direction cut into cells of 1/300, so they stay put as the
// camera turns; about 0.3 % of the cells pass the 0.997 test.
const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunGlow;
uniform float uStars;
out vec4 fragColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c;
    if (d.y >= 0.0) c = mix(uHorizon, uZenith, pow(d.y, 0.6));
    else c = mix(uHorizon, uGround, min(-d.y * 4.0, 1.0));
    float sun = max(dot(d, -uSunDir), 0.0);
    c += uSunColor * (pow(sun, 900.0) * 3.0 + pow(sun, 12.0) * uSunGlow);
    if (uStars > 0.0 && d.y > 0.05) {
        float s = hash(floor(d * 300.0));
        if (s > 0.997) c += vec3(uStars);
    }
    fragColor = vec4(finish(c), 1.0);
}
)";

// Blob shadows: ground-aligned quads made on the CPU, darkening what lies under them.
const char* kBlobVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aUv; // xy across the ellipse (-1..1), z its darkness
uniform mat4 uViewProj;
uniform vec3 uCamPos;
out vec3 vUv;
out float vDist;
void main() {
    vUv = aUv;
    vDist = length(aPos - uCamPos);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// r2 is a squared distance, so the shade is full out to a radius of about 0.55 and gone at 1. The
// corners of the quad lie beyond 1 and are discarded, which leaves an ellipse.
const char* kBlobFs = R"(
in vec3 vUv;
in float vDist;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    float r2 = dot(vUv.xy, vUv.xy);
    float a = vUv.z * (1.0 - smoothstep(0.3, 1.0, r2));
    // Fog covers a far shadow as it covers the ground.
    a *= exp(-max(vDist - uFog.x, 0.0) * uFog.y);
    if (a <= 0.003) discard;
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Takes vertices already in world space, nine floats each in the order position, colour, uv;
// drawParticles() writes them so and the constructor sets up the matching pointers.
const char* kParticleVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The alpha falls in a straight line from the centre of the quad to radius 1. Streaks arrive with
// v fixed at 0.5, which makes the second part of the length zero, so they fade only across their
// width.
const char* kParticleFs = R"(
in vec4 vColor;
in vec2 vUv;
uniform vec3 uTint; // how lit the scene is: smoke is grey by day, dim at night
out vec4 fragColor;
void main() {
    // Soft round puffs without a texture.
    float r = length(vUv * 2.0 - 1.0);
    float a = vColor.a * clamp(1.0 - r, 0.0, 1.0);
    if (a <= 0.003) discard;
    fragColor = vec4(vColor.rgb * uTint, a);
}
)";

// What each quality level draws. 0: flat ambient and the sun, nothing else. 1: hemisphere
// ambient, normal maps, fog, lamps, tone mapping and blob shadows. 2: sun shadow maps and
// highlights. 3: a larger, sharper map over a wider square, with softer edges, and glossy
// paint mirroring the sky.
struct QualityLook {
    // The first seven flags become shader switches through defines(); normalMaps, fog, pointLights
    // and hemisphere are also read by the drawing code, to decide which uniforms and tints to
    // send. blobs is a drawing choice only.
    bool hemisphere, normalMaps, fog, pointLights, toneMap, specular, reflections, blobs;
    // A shadowSize of 0 means no shadow pass, and shadowTaps must then be 0 as well, so that the
    // shaders leave out the map lookup. shadowExtent below is half the side of the shadowed
    // square, in metres.
    int shadowSize, shadowTaps;
    float shadowExtent;
    float blobOpacity; // under real shadows the blob is only a contact shade
};

// Indexed by the quality level, 0 to 3, with values in the order of the fields above. Both the
// constructor and setQuality() clamp the level before it gets here.
const QualityLook kLooks[4] = {
    {false, false, false, false, false, false, false, false, 0, 0, 0, 0},
    {true, true, true, true, true, false, false, true, 0, 0, 0, 1},
    {true, true, true, true, true, true, false, true, 1536, 1, 30, 0.5f},
    {true, true, true, true, true, true, true, true, 4096, 9, 60, 0.5f},
};

// Turns a level into #define lines: a true flag becomes 1, so level 1 yields "#define FOG 1" and
// "#define SHADOW_TAPS 0". The names have to match the #if tests in the shader texts.
std::string defines(const QualityLook& q) {
    std::string s;
    auto def = [&](const char* name, int v) { s += std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
    def("HEMISPHERE", q.hemisphere);
    def("NORMAL_MAPS", q.normalMaps);
    def("FOG", q.fog);
    def("POINT_LIGHTS", q.pointLights);
    def("TONEMAP", q.toneMap);
    def("SPECULAR", q.specular);
    def("REFLECTIONS", q.reflections);
    def("SHADOW_TAPS", q.shadowTaps);
    return s;
}

// GL joins the four strings in order. The header must lead because #version has to come before
// other code, and the switches must precede the library and body that test them. A failed compile
// logs the driver's message, frees the shader and returns 0.
GLuint compile(GLenum type, const std::string& defs, const char* lib, const char* body) {
    GLuint s = glCreateShader(type);
    const char* src[4] = {kHeader, defs.c_str(), lib, body};
    glShaderSource(s, 4, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("shader: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Only the fragment shader receives fsLib, which is how finish() reaches the mesh and sky shaders.
// Returns 0 on any failure, after freeing what was made.
GLuint link(const char* vs, const char* fs, const std::string& defs = "", const char* fsLib = "") {
    GLuint v = compile(GL_VERTEX_SHADER, defs, "", vs), f = compile(GL_FRAGMENT_SHADER, defs, fsLib, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Once attached, a deleted shader is only marked: GL keeps it while the program holds it and
    // frees it along with the program. Deleting here therefore covers the success and the failure
    // path.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("shader link: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A sky's light, all linear: the gradient, the sun (or moon), the two halves of the ambient
// (from the sky above, bounced off the ground below), the fog and the exposure.
struct SkyLook {
    // horizon does double duty: the sky shader uses it at eye level, and render() sends it as the
    // fog colour, so far ground melts into the sky behind it.
    Vector3 zenith, horizon, ground;
    Vector3 sunDir; // the way the light travels
    Vector3 sunColor;
    float sunGlow; // the haze round the sun's disc
    Vector3 skyAmbient, groundAmbient;
    float stars;
    // Metres before fog begins, and its density per metre after that. At night, 15 and 0.006 leave
    // a point 115 m away exp(-0.6), about 55 %, of its own colour.
    float fogStart, fogDensity;
    float exposure;
};

// Values follow the field order of SkyLook, ending with stars, fog start, fog density and
// exposure. The sun direction is normalized here because the shaders use it as a unit vector
// without normalizing it again.
const SkyLook kDay{{0.03f, 0.13f, 0.6f}, {0.42f, 0.58f, 0.85f}, {0.13f, 0.12f, 0.1f},
                   Vector3(0.35f, -0.8f, 0.45f).normalized(), {1.3f, 1.22f, 1.05f}, 0.15f,
                   {0.3f, 0.36f, 0.48f}, {0.18f, 0.15f, 0.11f}, 0, 30, 0.0025f, 0.85f};
// Low and warm from the west, under a violet sky that glows orange at the horizon.
const SkyLook kDusk{{0.04f, 0.05f, 0.22f}, {0.9f, 0.4f, 0.16f}, {0.07f, 0.05f, 0.04f},
                    Vector3(-0.85f, -0.22f, 0.48f).normalized(), {1.5f, 0.7f, 0.3f}, 0.7f,
                    {0.17f, 0.15f, 0.26f}, {0.15f, 0.08f, 0.05f}, 0, 25, 0.004f, 0.85f};
// A dim blue moon; the scene's lamps and glowing parts do the rest.
const SkyLook kNight{{0.002f, 0.003f, 0.014f}, {0.014f, 0.02f, 0.045f}, {0.006f, 0.006f, 0.008f},
                     Vector3(-0.3f, -0.75f, -0.55f).normalized(), {0.1f, 0.12f, 0.22f}, 0.2f,
                     {0.035f, 0.04f, 0.07f}, {0.015f, 0.015f, 0.02f}, 0.8f, 15, 0.006f, 1.2f};

// GL copy of a SkinTexture, found by the picture's address. An expired owner means that the
// address may now belong to a different picture, so the version alone cannot show that the copy is
// current.
struct GpuTexture {
    std::weak_ptr<SkinTexture> owner;
    uint64_t version = 0;
    GLuint id = 0;
};

struct GpuMesh {
    std::weak_ptr<Mesh> owner; // expired: the Mesh was freed, a new one may reuse its address
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    // Set each time a renderer or the sprite quad uses the mesh, even if the camera does not see
    // it; the periodic clean-up in render() frees meshes by this age.
    uint64_t lastUsedFrame = 0;
    Vector3 centre{}; // bounding sphere in the mesh's own space
    float radius = 0;
    // drawBlobs() takes the corners of this box to size a shadow without going through the
    // vertices again.
    Vector3 lo{}, hi{}; // and its box
    bool solid = false; // its back faces are skipped
};

// The six planes of a view-projection's frustum (a x + b y + c z + d >= 0 inside).
struct Frustum {
    // Each plane is the bottom row of the matrix plus or minus one of the other rows: row 0 with
    // plus is w + x >= 0, the left side. Dividing by the length of (a, b, c) turns the plane's
    // value into a distance in world units, which sees() needs to compare with a radius.
    float p[6][4];
    explicit Frustum(const Mat4& vp) {
        for (int i = 0; i < 6; ++i) {
            const int row = i / 2;
            const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
            for (int c = 0; c < 4; ++c) p[i][c] = vp.at(3, c) + sign * vp.at(row, c);
            const float len = std::sqrt(p[i][0] * p[i][0] + p[i][1] * p[i][1] + p[i][2] * p[i][2]);
            if (len > 0)
                for (float& v : p[i]) v /= len;
        }
    }
    // Rejects a sphere only when it lies wholly behind one plane. One near a corner of the frustum
    // may pass although it is out of view; that costs a draw but drops nothing visible.
    bool sees(const Vector3& c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

// Moves a point by the top three rows and leaves out the divide by w, so it suits model matrices
// and not projections.
Vector3 apply(const Mat4& m, const Vector3& v) {
    return {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3),
            m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3),
            m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z + m.at(2, 3)};
}

// Display colour to linear light, as the shaders take their inputs.
Vector3 linear(const Color& c) {
    // Values at or below zero become 0, as pow() of a negative base is not a number. A channel of
    // 0.5 becomes about 0.218; the shader's cheaper toLinear() gives about 0.212 for the same
    // input. Alpha is not returned, so callers handle it themselves.
    auto f = [](float v) { return v > 0 ? std::pow(v, 2.2f) : 0.0f; };
    return {f(c.r), f(c.g), f(c.b)};
}

struct MeshProgram {
    GLuint id = 0;
    // GL ignores uniform calls made to location -1. A uniform that a quality level compiles out
    // keeps that value, so the drawing code can set it without asking which level is on.
    GLint model = -1, viewProj = -1, normalMat = -1, lightVp = -1, color = -1, tex = -1, useTex = -1, texOffset = -1,
          alphaCut = -1, emissive = -1, gloss = -1, normalTex = -1, normalStrength = -1, sunDir = -1, sunColor = -1,
          skyAmbient = -1, groundAmbient = -1, camPos = -1, fogColor = -1, fog = -1, exposure = -1, pointCount = -1,
          pointPos = -1, pointColor = -1, shadowMap = -1, shadowTexel = -1;
    // Needs id to be a linked program. Locations belong to one program, so each quality level
    // looks up its own set.
    void locate() {
        auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
        model = u("uModel");
        viewProj = u("uViewProj");
        normalMat = u("uNormalMat");
        lightVp = u("uLightViewProj");
        color = u("uColor");
        tex = u("uTex");
        useTex = u("uUseTex");
        texOffset = u("uTexOffset");
        alphaCut = u("uAlphaCut");
        emissive = u("uEmissive");
        gloss = u("uGloss");
        normalTex = u("uNormalTex");
        normalStrength = u("uNormalStrength");
        sunDir = u("uSunDir");
        sunColor = u("uSunColor");
        skyAmbient = u("uSkyAmbient");
        groundAmbient = u("uGroundAmbient");
        camPos = u("uCamPos");
        fogColor = u("uFogColor");
        fog = u("uFog");
        exposure = u("uExposure");
        pointCount = u("uPointCount");
        pointPos = u("uPointPos");
        pointColor = u("uPointColor");
        shadowMap = u("uShadowMap");
        shadowTexel = u("uShadowTexel");
    }
};

struct SkyProgram {
    GLuint id = 0;
    GLint invVp = -1, zenith = -1, horizon = -1, ground = -1, sunDir = -1, sunColor = -1, sunGlow = -1, stars = -1,
          exposure = -1;
    void locate() {
        auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
        invVp = u("uInvViewProj");
        zenith = u("uZenith");
        horizon = u("uHorizon");
        ground = u("uGround");
        sunDir = u("uSunDir");
        sunColor = u("uSunColor");
        sunGlow = u("uSunGlow");
        stars = u("uStars");
        exposure = u("uExposure");
    }
};

// The programs of one quality level, built the first time it is drawn.
struct LevelPrograms {
    // tried stays true after a failure as well, so a level whose shaders do not build is reported
    // once and not compiled again.
    bool tried = false, ok = false;
    MeshProgram mesh;
    SkyProgram sky;
};

void uniform3(GLint loc, const Vector3& v) { glUniform3f(loc, v.x, v.y, v.z); }

} // namespace

struct RenderSystem::Impl {
    Window* window = nullptr;
    // Watches the window's life token without keeping it alive. The raw pointer above may be used
    // only while windowGone() is false, which the methods that touch GL check first.
    std::weak_ptr<void> windowLife;
    bool windowGone() const { return windowLife.expired(); }
    int quality = 1;
    bool ok = false;
    // The name of the sky in use. It can differ from sceneSky: a direct call to
    // RenderSystem::setSky() changes this one and leaves sceneSky alone.
    std::string skyName = "day";
    std::string sceneSky = RenderSettings::kDefaultSky; // the scene's setting last applied
    SkyLook sky = kDay;
    // Kept apart from sky.sunDir so that setSunDirection() can turn the sun without altering the
    // sky's other values; the next setSky() puts the sky's own direction back.
    Vector3 sunDir = kDay.sunDir;
    FrameStats stats;
    uint64_t frame = 0;

    LevelPrograms levels[4];
    GLuint particleProg = 0, depthProg = 0, blobProg = 0;
    GLint dModel = -1, dViewProj = -1, pViewProj = -1, pTint = -1, bViewProj = -1, bCamPos = -1, bFog = -1;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    GLuint emptyVao = 0, particleVao = 0, particleVbo = 0, blobVao = 0, blobVbo = 0;
    // Sizes in bytes of the two streaming buffers. They only grow, to twice the bytes needed at
    // that moment, so a slowly rising count does not change the size each frame.
    size_t particleCapacity = 0, blobCapacity = 0;
    std::vector<float> particleData, blobData;
    // Keyed by raw address, with the owner in each entry telling whether the key is still valid.
    // References into an unordered_map survive later inserts, so render() may hold GpuMesh
    // pointers while more meshes are uploaded; erasing waits until the frame's drawing is done.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const SkinTexture*, GpuTexture> textures;
    std::shared_ptr<Mesh> spriteQuad;

    LevelPrograms& programs() { return levels[quality]; }
    bool buildLevel(int q);
    GLuint texture(const std::shared_ptr<SkinTexture>& t);

    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void freeMesh(GpuMesh& g) {
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
        glDeleteVertexArrays(1, &g.vao);
    }
    bool prepareShadows(int size);
    void drawSprites(const MeshProgram& p);
    void drawParticles(const Mat4& viewProj, const Vector3& camRight, const Vector3& camUp, const Vector3& tint);
    void drawBlobs(const Mat4& viewProj, const Vector3& camPos, const Frustum& view, const QualityLook& look);
};

// Builds the mesh and sky programs with one level's switches, or returns the earlier outcome. The
// context must be current. The uniform locations are looked up only after both programs have
// linked.
bool RenderSystem::Impl::buildLevel(int q) {
    LevelPrograms& l = levels[q];
    if (l.tried) return l.ok;
    l.tried = true;
    const std::string defs = defines(kLooks[q]);
    l.mesh.id = link(kMeshVs, kMeshFs, defs, kFinish);
    l.sky.id = link(kSkyVs, kSkyFs, defs, kFinish);
    l.ok = l.mesh.id && l.sky.id;
    if (!l.ok) {
        Log::error("renderer: the quality " + std::to_string(q) + " shaders did not build");
        return false;
    }
    l.mesh.locate();
    l.sky.locate();
    return true;
}

// Returns the GL copy of a mesh, sending it again if the version changed or the entry belonged to
// a freed mesh. It leaves the mesh's vertex array bound, or untouched when the copy was current,
// so callers bind the array themselves before drawing.
GpuMesh* RenderSystem::Impl::upload(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes[mesh.get()];
    // True for a new entry too, since its owner is still empty. It also picks the usage hint
    // below: the first upload is marked static, and a mesh sent again after an edit is marked
    // dynamic.
    bool stale = g.owner.expired();
    if (!stale && g.version == mesh->version() && g.vao) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // The vertex array remembers its index buffer and attribute pointers. That is why the
        // other branch rebinds only the vertex buffer, and why drawing needs nothing but the
        // array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glEnableVertexAttribArray(0);
        // Each vertex is eight floats, 32 bytes: position at byte 0, normal at 12, uv at 24. The
        // packing loop below must keep this order.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    size_t n = mesh->vertices.size();
    if (n > 0) {
        Vector3 lo = mesh->vertices[0], hi = lo;
        for (const Vector3& v : mesh->vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        // The sphere sits at the middle of the box and reaches its corners: a unit cube gets half
        // of its diagonal, about 0.87. It may be larger than the tightest sphere but leaves no
        // vertex out.
        g.centre = (lo + hi) * 0.5f;
        g.lo = lo;
        g.hi = hi;
        g.radius = (hi - lo).magnitude() * 0.5f;
    }
    // Normals and uvs count only if there is one for each vertex. Otherwise zeros are sent: the
    // shader replaces a zero normal with straight up, and a zero uv reads a single point of the
    // texture.
    bool haveNormals = mesh->normals.size() == n;
    bool haveUvs = mesh->uvs.size() == n * 2;
    std::vector<float> data(n * 8);
    for (size_t i = 0; i < n; ++i) {
        const Vector3& v = mesh->vertices[i];
        Vector3 nn = haveNormals ? mesh->normals[i] : Vector3{};
        float* d = &data[i * 8];
        d[0] = v.x; d[1] = v.y; d[2] = v.z; d[3] = nn.x; d[4] = nn.y; d[5] = nn.z;
        d[6] = haveUvs ? mesh->uvs[i * 2] : 0.0f;
        d[7] = haveUvs ? mesh->uvs[i * 2 + 1] : 0.0f;
    }
    // Edited meshes are re-sent whole; dents touch most of a body anyway.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 stale ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    std::vector<uint32_t> idx;
    idx.reserve(mesh->triangles.size());
    // An index past the last vertex is left out, so that a draw does not read beyond the vertex
    // buffer. The count is then cut to whole triangles: 8 indices left become 6.
    for (uint32_t t : mesh->triangles)
        if (t < n) idx.push_back(t);
    idx.resize(idx.size() / 3 * 3);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.owner = mesh;
    g.version = mesh->version();
    g.solid = mesh->solid;
    ++stats.meshUploads;
    return &g;
}


// Returns the GL name of a picture, uploading it when it is new or its version changed, or 0 when
// it has no size or too few bytes; callers take 0 as no texture. An upload binds to the active
// texture unit, so textures must be fetched before the one to draw with is bound.
GLuint RenderSystem::Impl::texture(const std::shared_ptr<SkinTexture>& t) {
    if (t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4) return 0;
    GpuTexture& g = textures[t.get()];
    if (!g.owner.expired() && g.version == t->version() && g.id) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    ++stats.textureUploads;
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    int level = 0;
    // The sampler set below reads mipmaps, so each smaller level has to be supplied; the full
    // picture is level 0 and the chain starts at 1.
    for (const MipChain::Level& l : MipChain::build(t->rgba.data(), t->rgba.size(), t->width, t->height))
        glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.owner = t;
    g.version = t->version();
    return g.id;
}


// Makes a depth texture of size x size and a framebuffer that draws into it, replacing those of
// another size when the quality level changes. It leaves the default framebuffer bound.
bool RenderSystem::Impl::prepareShadows(int size) {
    if (shadowFbo && shadowSize == size) return true;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Compared in the sampler and filtered: each tap is already a soft 2x2 test.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Makes a lookup return how much of the 2x2 neighbourhood passes "reference <= stored depth",
    // which is what sampler2DShadow expects: 1 is lit, 0 is in shadow.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // Nothing is attached for colour, so drawing and reading colour are switched off; some drivers
    // would otherwise call the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
    if (!complete) Log::warning("shadow map framebuffer incomplete; shadows off");
    return complete;
}

// Sprites: one shared unit quad, scaled per sprite, cut out where the picture is clear.
void RenderSystem::Impl::drawSprites(const MeshProgram& p) {
    auto sprites = Runtime::get().findObjectsOfType<SpriteRenderer>();
    if (sprites.empty()) return;
    if (!spriteQuad) {
        spriteQuad = std::make_shared<Mesh>();
        spriteQuad->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        spriteQuad->normals.assign(4, Vector3(0, 0, 1));
        // The picture's top row first: v = 0 at the top edge.
        spriteQuad->uvs = {0, 1, 1, 1, 1, 0, 0, 0};
        spriteQuad->triangles = {0, 1, 2, 0, 2, 3};
    }
    GpuMesh* g = upload(spriteQuad);
    // The quad has no MeshRenderer of its own, so its use is recorded here; otherwise the clean-up
    // would count it as idle.
    g->lastUsedFrame = frame;
    // Pixels with alpha below one half are discarded. The line after the loop sets this back to 0,
    // or the see-through pieces drawn later would lose their fainter parts.
    glUniform1f(p.alphaCut, 0.5f);
    glUniform1f(p.useTex, 1.0f);
    glUniform2f(p.texOffset, 0, 0);
    glUniform3f(p.emissive, 0, 0, 0);
    glUniform1f(p.gloss, 0);
    glUniform1f(p.normalStrength, 0);
    glBindVertexArray(g->vao);
    for (SpriteRenderer* s : sprites) {
        if (!s->isActiveAndEnabled() || !s->sprite || s->color.a <= 0) continue;
        GLuint tex = texture(s->sprite);
        if (!tex) continue;
        ModelMats mm = modelMatrices(s->transform());
        const float size[2] = {s->width, s->height};
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 3; ++r) {
                // Width and height scale the quad's x and y columns, and the normal columns take
                // the reciprocal, as in modelMatrices(). A sprite 2 wide doubles column 0 and
                // halves its normal column; a size near zero gives a zero normal column.
                mm.model.at(r, c) *= size[c];
                mm.normal[c * 3 + r] *= std::fabs(size[c]) > 1e-6f ? 1.0f / size[c] : 0.0f;
            }
        glUniformMatrix4fv(p.model, 1, GL_FALSE, mm.model.m);
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, mm.normal);
        const Vector3 lin = linear(s->color);
        glUniform4f(p.color, lin.x, lin.y, lin.z, s->color.a);
        glBindTexture(GL_TEXTURE_2D, tex);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    glUniform1f(p.alphaCut, 0.0f);
}

// One soft ellipse under each dynamic body with gravity (vehicles, loose props) and each
// enabled BlobShadow, in the body's own frame at the bottom of what it draws: a car on a ramp
// leans with the ramp, so the quad lies on it. Upside down or on its side, it has none; moving
// fast up or down (off the ground), it fades. Only transforms and velocities are read.
void RenderSystem::Impl::drawBlobs(const Mat4& viewProj, const Vector3& camPos, const Frustum& view,
                                   const QualityLook& look) {
    // The vector keeps its memory between frames, so after the first few a steady scene fills it
    // without allocating.
    blobData.clear();
    Runtime& rt = Runtime::get();
    std::vector<GameObject*> owners;
    for (Rigidbody* rb : rt.findObjectsOfType<Rigidbody>())
        if (rb->isActiveAndEnabled() && !rb->isKinematic() && rb->useGravity()) owners.push_back(&rb->gameObject());
    for (BlobShadow* b : rt.findObjectsOfType<BlobShadow>())
        if (b->isActiveAndEnabled()) owners.push_back(&b->gameObject());
    // A body that also carries a BlobShadow was added twice, and two quads would darken the ground
    // twice. Sorting brings equal pointers together so that unique() can drop the second.
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (GameObject* o : owners) {
        const BlobShadow* own = o->getComponent<BlobShadow>();
        if (own && !own->enabled()) continue; // switched off by hand
        const Transform& t = o->transform();
        const Quaternion q = t.rotation();
        const float upright = (q * Vector3::up()).y;
        // upright is the cosine of the tilt, so anything leaning more than 60 degrees is passed
        // over.
        if (upright < 0.5f) continue;
        // The box round everything it draws, in its own axes.
        Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (MeshRenderer* r : o->getComponentsInChildren<MeshRenderer>()) {
            // Parts that are hidden or see-through do not count towards the size of the shadow.
            if (!r->isActiveAndEnabled() || r->color.a < 1) continue;
            MeshFilter* f = r->gameObject().getComponent<MeshFilter>();
            if (!f || !f->mesh) continue;
            // The bounds come from the copies that the gathering step in render() has already
            // made, so this pass uploads nothing.
            auto it = meshes.find(f->mesh.get());
            if (it == meshes.end() || it->second.owner.expired()) continue; // drawn from the next frame
            const GpuMesh& g = it->second;
            const Mat4 mm = modelMatrices(r->transform()).model;
            for (int k = 0; k < 8; ++k) {
                // The three bits of k pick low or high on each axis: k = 5 is high x, low y, high
                // z. Each corner goes to world space through the part's matrix and back into the
                // owner's axes, so turned parts are measured as the owner sees them.
                Vector3 c{(k & 1) ? g.hi.x : g.lo.x, (k & 2) ? g.hi.y : g.lo.y, (k & 4) ? g.hi.z : g.lo.z};
                Vector3 l = t.inverseTransformPoint(apply(mm, c));
                lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
                hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
            }
        }
        // No part was measured, so the box is still inside out and there is nothing to cast a
        // shade.
        if (lo.x > hi.x) continue;
        const Vector3 s = t.lossyScale();
        // Sizes set by hand are divided by the owner's scale because transformPoint() multiplies
        // it back in below. Without them the half size is 0.75 of the full width and 0.7 of the
        // full length: a box 2 m by 4 m gets half sizes of 1.5 and 2.8, reaching beyond the body
        // because the rim fades out.
        float hw = own && own->halfWidth > 0 ? own->halfWidth / std::max(std::fabs(s.x), 1e-4f) : (hi.x - lo.x) * 0.75f;
        float hl = own && own->halfLength > 0 ? own->halfLength / std::max(std::fabs(s.z), 1e-4f) : (hi.z - lo.z) * 0.7f;
        const float cx = (lo.x + hi.x) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
        // A hair above the lowest point, so tyres pressed a little into the ground still leave it showing.
        const float y = lo.y + 0.04f / std::max(std::fabs(s.y), 1e-4f);
        const Vector3 centre = t.transformPoint({cx, y, cz});
        // The ellipse fits in a sphere of its longer half-axis. The corners of the quad stick out
        // further, but the shader draws nothing there, so the sphere is enough for the view test.
        const float reach = std::max(hw * std::fabs(s.x), hl * std::fabs(s.z));
        if (!view.sees(centre, reach)) continue;
        // The opacity, 0.6 unless set by hand, is scaled by the level and by how upright the body
        // is. That last factor climbs from 0 at a cosine of 0.5 to 1 at 0.9, so at 0.7 it is one
        // half and the shade does not vanish at a jolt.
        float darkness = std::clamp(own ? own->opacity : 0.6f, 0.0f, 1.0f) * look.blobOpacity *
                         std::clamp((upright - 0.5f) / 0.4f, 0.0f, 1.0f);
        // Rising or falling fast it is off the ground (a jump, a drop): the shade lets go.
        if (const Rigidbody* rb = o->getComponent<Rigidbody>(); rb && !rb->isKinematic())
            darkness *= std::clamp(1.0f - (std::fabs(rb->velocity().y) - 1.0f) / 4.0f, 0.0f, 1.0f);
        // Vertical speed fades the shade from 1 to 5 m/s: at 3 m/s half is left, and from 5 m/s
        // nothing, so the quad is dropped here.
        if (darkness <= 0) continue;
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order) {
            Vector3 w = t.transformPoint({cx + corner[k][0] * hw, y, cz + corner[k][1] * hl});
            // Six floats a vertex: world position, place on the ellipse, and darkness. Six
            // vertices make 36 floats per shadow, the number by which the statistics below divide.
            blobData.insert(blobData.end(), {w.x, w.y, w.z, corner[k][0], corner[k][1], darkness});
        }
    }
    if (blobData.empty()) return;
    glBindVertexArray(blobVao);
    glBindBuffer(GL_ARRAY_BUFFER, blobVbo);
    const size_t bytes = blobData.size() * sizeof(float);
    // Fresh storage each frame: writing into the last frame's, still queued for drawing,
    // would wait for that frame to finish.
    if (bytes > blobCapacity) blobCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(blobCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), blobData.data());
    glUseProgram(blobProg);
    glUniformMatrix4fv(bViewProj, 1, GL_FALSE, viewProj.m);
    uniform3(bCamPos, camPos);
    // Levels without fog send density 0, which makes the shader's fade exp(0) = 1.
    glUniform2f(bFog, sky.fogStart, look.fog ? sky.fogDensity : 0.0f);
    glEnable(GL_BLEND);
    // The source colour is multiplied by zero, and what is on screen keeps 1 - alpha: a darkness
    // of 0.3 leaves 70 % of the ground's colour.
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA); // darkens what is there
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the quads slightly towards the camera in depth, so that they do not flicker against
    // the ground they lie on. With depth writes off, they leave the ground's own depth for the
    // passes that follow.
    glPolygonOffset(-2.0f, -4.0f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blobData.size() / 6));
    ++stats.drawCalls;
    stats.blobShadows = static_cast<int>(blobData.size() / 36);
    // Back to the state that the rest of render() counts on: no offset, depth test LESS, depth
    // writes on, blending off.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Steps the particle systems as well as drawing them, so each must be visited once per frame. The
// two passes guarantee that, since a system is either additive or not. Quads are built on the CPU
// facing the camera, which is why its right and up axes are passed in.
void RenderSystem::Impl::drawParticles(const Mat4& viewProj, const Vector3& camRight, const Vector3& camUp,
                                       const Vector3& tint) {
    particleData.clear();
    // true asks for inactive systems too, whose remaining particles still have to age and be
    // drawn.
    auto systems = Runtime::get().findObjectsOfType<ParticleSystem>(true);
    float dt = Time::deltaTime();
    const Vector3 camFwd = Vector3::cross(camRight, camUp);
    // Blended puffs first, then light (additive) on top: two ranges of one buffer.
    size_t blendedFloats = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (ParticleSystem* ps : systems) {
            if (ps->additive != (pass == 1)) continue;
            // Inactive systems still age out what they already emitted.
            ps->step(dt);
            for (const auto& p : ps->particles()) {
                Color c = ps->colorAt(p);
                float h = p.size * 0.5f;
                Vector3 corners[4];
                // The limit is on a squared length, so a stretch under 0.1 mm is drawn as a round
                // puff.
                if (p.stretch.sqrMagnitude() > 1e-8f) {
                    // A streak: as wide as the particle, turned about its own axis to face the camera.
                    Vector3 side = Vector3::cross(p.stretch, camFwd);
                    // A streak pointing straight at or away from the camera has no sideways
                    // direction, because the cross product is almost zero; the camera's up axis
                    // stands in and keeps the quad from collapsing.
                    side = side.sqrMagnitude() > 1e-10f ? side.normalized() * h : camUp * h;
                    Vector3 a = p.position, b = p.position + p.stretch;
                    corners[0] = a - side; corners[1] = a + side; corners[2] = b + side; corners[3] = b - side;
                } else {
                    Vector3 r = camRight * h, u = camUp * h;
                    corners[0] = p.position - r - u; corners[1] = p.position + r - u;
                    corners[2] = p.position + r + u; corners[3] = p.position - r + u;
                }
                // A streak's uv runs 0..1 across and stays mid-way along, so it fades only at its sides.
                const bool streak = p.stretch.sqrMagnitude() > 1e-8f;
                const float uv[4][2] = {{0, streak ? 0.5f : 0}, {1, streak ? 0.5f : 0}, {1, streak ? 0.5f : 1}, {0, streak ? 0.5f : 1}};
                const int order[6] = {0, 1, 2, 0, 2, 3};
                for (int k : order) {
                    const Vector3& v = corners[k];
                    particleData.insert(particleData.end(), {v.x, v.y, v.z, c.r, c.g, c.b, c.a, uv[k][0], uv[k][1]});
                }
            }
        }
        // Marks where the blended vertices end and the additive ones begin; both draws below read
        // from the one buffer.
        if (pass == 0) blendedFloats = particleData.size();
    }
    // Nine floats a vertex, and six vertices a particle.
    size_t verts = particleData.size() / 9;
    size_t blendedVerts = blendedFloats / 9;
    stats.particles = static_cast<int>(verts / 6);
    if (!verts) return;
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    size_t bytes = particleData.size() * sizeof(float);
    // Fresh storage each frame: writing into the last frame's, still queued for drawing,
    // would wait for that frame to finish.
    if (bytes > particleCapacity) particleCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData.data());
    glUseProgram(particleProg);
    glUniformMatrix4fv(pViewProj, 1, GL_FALSE, viewProj.m);
    glEnable(GL_BLEND);
    // Particles are tested against the scene's depth but do not write their own. They are not
    // sorted by distance, so a near puff that wrote depth would cut holes in a farther one drawn
    // after it.
    glDepthMask(GL_FALSE);
    if (blendedVerts) {
        uniform3(pTint, tint);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blendedVerts));
        ++stats.drawCalls;
    }
    if (verts > blendedVerts) {
        glUniform3f(pTint, 1, 1, 1); // light gives itself off
        // Adds to what is on screen, so overlapping sparks brighten and their order does not
        // matter.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(blendedVerts), static_cast<GLsizei>(verts - blendedVerts));
        ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}


// True when the current runtime holds a RenderSystem; false without a runtime or when running
// headless.
bool RenderSystem::drawing() {
    Runtime* rt = Runtime::current();
    return rt && rt->getSystem<RenderSystem>();
}

// Builds the programs shared between levels and those of the starting level, then the streaming
// buffers. The window must outlive its use here, and its context is made current before the first
// GL call. If a program fails to build, ok() is false and render() does nothing.
RenderSystem::RenderSystem(Window& window, int quality) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.window = &window;
    m.windowLife = window.lifeToken();
    m.quality = std::clamp(quality, 0, 3);
    QualitySettings::setQualityLevel(m.quality);
    window.makeCurrent();
    m.particleProg = link(kParticleVs, kParticleFs);
    m.depthProg = link(kDepthVs, kDepthFs);
    m.blobProg = link(kBlobVs, kBlobFs);
    m.ok = m.particleProg && m.depthProg && m.blobProg && m.buildLevel(m.quality);
    if (!m.ok) return;
    m.dModel = glGetUniformLocation(m.depthProg, "uModel");
    m.dViewProj = glGetUniformLocation(m.depthProg, "uViewProj");
    m.pViewProj = glGetUniformLocation(m.particleProg, "uViewProj");
    m.pTint = glGetUniformLocation(m.particleProg, "uTint");
    m.bViewProj = glGetUniformLocation(m.blobProg, "uViewProj");
    m.bCamPos = glGetUniformLocation(m.blobProg, "uCamPos");
    m.bFog = glGetUniformLocation(m.blobProg, "uFog");
    // Core profile GL refuses to draw without a bound vertex array, even for the sky, which reads
    // no attributes; this one stays empty.
    glGenVertexArrays(1, &m.emptyVao);
    glGenVertexArrays(1, &m.particleVao);
    glGenBuffers(1, &m.particleVbo);
    glBindVertexArray(m.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    // 36 bytes a vertex: position at 0, colour at 12 and uv at 28, as drawParticles() packs them.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    glGenVertexArrays(1, &m.blobVao);
    glGenBuffers(1, &m.blobVbo);
    glBindVertexArray(m.blobVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.blobVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // The second attribute carries three floats, not two: the place across the ellipse and the
    // darkness.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

RenderSystem::~RenderSystem() {
    Impl& m = *impl_;
    // A window closed first took its context and every GL object with it.
    if (m.windowGone()) return;
    // Another window's context may be current, and GL names mean something only in the context
    // they were made in, so deleting without this could remove another window's objects.
    m.window->makeCurrent();
    for (auto& [key, g] : m.meshes) m.freeMesh(g);
    for (auto& [key, t] : m.textures) glDeleteTextures(1, &t.id);
    for (GLuint b : {m.particleVbo, m.blobVbo})
        if (b) glDeleteBuffers(1, &b);
    for (GLuint a : {m.particleVao, m.blobVao, m.emptyVao})
        if (a) glDeleteVertexArrays(1, &a);
    for (const LevelPrograms& l : m.levels) {
        if (l.mesh.id) glDeleteProgram(l.mesh.id);
        if (l.sky.id) glDeleteProgram(l.sky.id);
    }
    for (GLuint p : {m.particleProg, m.depthProg, m.blobProg})
        if (p) glDeleteProgram(p);
    if (m.shadowTex) glDeleteTextures(1, &m.shadowTex);
    if (m.shadowFbo) glDeleteFramebuffers(1, &m.shadowFbo);
}

bool RenderSystem::ok() const { return impl_->ok; }

// Takes over the whole look at once and resets the sun's direction. An unknown name changes
// nothing, so the sky in use stays.
bool RenderSystem::setSky(const std::string& name) {
    if (name == "day") impl_->sky = kDay;
    else if (name == "dusk") impl_->sky = kDusk;
    else if (name == "night") impl_->sky = kNight;
    else {
        Log::warning("unknown sky \"" + name + "\" (day, dusk or night)");
        return false;
    }
    impl_->skyName = name;
    impl_->sunDir = impl_->sky.sunDir;
    return true;
}

const std::string& RenderSystem::sky() const { return impl_->skyName; }
void RenderSystem::setSunDirection(const Vector3& d) {
    // A vector of nearly zero length has no direction, so it is ignored and the old sun stays.
    if (d.sqrMagnitude() > 1e-8f) impl_->sunDir = d.normalized();
}
Vector3 RenderSystem::sunDirection() const { return impl_->sunDir; }
// The level is clamped and recorded in QualitySettings even when the window is gone. Programs of
// other levels are kept, so switching back later does not compile them again.
void RenderSystem::setQuality(int q) {
    Impl& m = *impl_;
    m.quality = std::clamp(q, 0, 3);
    QualitySettings::setQualityLevel(m.quality);
    if (m.windowGone() || !m.particleProg || !m.depthProg || !m.blobProg) return;
    m.window->makeCurrent();
    m.ok = m.buildLevel(m.quality);
}
int RenderSystem::quality() const { return impl_->quality; }
const RenderSystem::FrameStats& RenderSystem::lastFrame() const { return impl_->stats; }
size_t RenderSystem::cachedMeshCount() const { return impl_->meshes.size(); }

void RenderSystem::render() {
    Impl& m = *impl_;
    if (!m.ok || m.windowGone()) return;
    auto t0 = std::chrono::steady_clock::now();
    // Counters start afresh each frame; the draw methods and uploads only add to them.
    m.stats = {};
    ++m.frame;
    m.window->makeCurrent();
    // A minimized window may report zero, which would break the division for the aspect ratio
    // below.
    int w = std::max(1, m.window->width()), h = std::max(1, m.window->height());
    glViewport(0, 0, w, h);
    // The scene's sky, once each time it changes; setSky() called directly holds until then.
    if (std::string scene = RenderSettings::sky(); scene != m.sceneSky) {
        m.sceneSky = scene;
        setSky(scene);
    }

    Camera* cam = Camera::active();
    // Without a camera the screen is cleared to black and nothing is gathered, uploaded or
    // stepped.
    if (!cam) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const QualityLook& look = kLooks[m.quality];
    const MeshProgram& prog = m.programs().mesh;
    const SkyProgram& skyProg = m.programs().sky;
    const Transform& ct = cam->transform();
    Vector3 camPos = ct.position();
    Quaternion camRot = ct.rotation();
    // Zero for the near distance would make the projection's depth useless, so it is held at 0.001
    // or more. A camera with both clips at 0 gets 0.001 and 0.01.
    Mat4 proj = frustum(cam->fieldOfView, static_cast<float>(w) / static_cast<float>(h),
                            std::max(0.001f, cam->nearClip), std::max(cam->nearClip + 0.01f, cam->farClip));
    Mat4 viewProj = mul(proj, viewMatrix(camPos, camRot));
    const SkyLook& sky = m.sky;

    // Gather once: the shadow pass and the main pass draw the same list.
    struct Item {
        MeshRenderer* r;
        GpuMesh* g;
        ModelMats mm;
        Vector3 centre; // bounding sphere in the world
        float radius;
        bool mirrored; // a negative scale turns the winding round
        float farEdge;  // distance from the camera to the sphere's far side
    };
    std::vector<Item> items;
    for (MeshRenderer* r : Runtime::get().findObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled() || r->color.a <= 0) continue;
        MeshFilter* f = r->gameObject().getComponent<MeshFilter>();
        if (!f || !f->mesh || f->mesh->triangles.empty()) continue;
        GpuMesh* g = m.upload(f->mesh);
        g->lastUsedFrame = m.frame;
        Item it{r, g, modelMatrices(r->transform()), {}, 0, false, 0};
        const Mat4& mm = it.mm.model;
        // The determinant of the model's 3x3 part. It is negative after an odd number of mirrored
        // axes: scale (-1, 1, 1) flips the winding, (-1, -1, 1) does not.
        it.mirrored = mm.at(0, 0) * (mm.at(1, 1) * mm.at(2, 2) - mm.at(2, 1) * mm.at(1, 2)) -
                          mm.at(0, 1) * (mm.at(1, 0) * mm.at(2, 2) - mm.at(2, 0) * mm.at(1, 2)) +
                          mm.at(0, 2) * (mm.at(1, 0) * mm.at(2, 1) - mm.at(2, 0) * mm.at(1, 1)) <
                      0;
        // The longest column is the largest stretch along an axis. A sphere of radius 0.5 under
        // scale (1, 3, 1) gets radius 1.5, too wide in x and z but sure to hold the mesh.
        float scale = 0;
        for (int col = 0; col < 3; ++col)
            scale = std::max(scale, std::sqrt(mm.at(0, col) * mm.at(0, col) + mm.at(1, col) * mm.at(1, col) +
                                              mm.at(2, col) * mm.at(2, col)));
        it.centre = apply(mm, g->centre);
        it.radius = g->radius * scale;
        // A car 10 m away with radius 2 sorts at 12; a floor centred just as far off with radius
        // 70 sorts at 80 and is drawn after it.
        it.farEdge = (it.centre - camPos).magnitude() + it.radius;
        items.push_back(it);
    }
    // Near to far, so what is hidden behind a car or a wall fails the depth test before it
    // is shaded. A piece is placed by its far edge, so the floor and the arena-wide scenery
    // come after the cars and props standing on them.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.farEdge < b.farEdge; });
    // What the camera cannot see is left out of the main pass.
    const Frustum view(viewProj);
    // Solid meshes skip their back faces. The view turns the engine's left-handed space
    // into GL's right-handed one, so outward faces come out clockwise on screen.
    int cullState = -1; // unknown, 0 off, 1 clockwise fronts, 2 counter-clockwise
    // Remembers the last culling choice so that runs of similar meshes make no GL calls. It works
    // only while the culling state is changed through it; the one direct glDisable() below sets
    // cullState itself to match.
    auto cull = [&](int want) {
        if (want == cullState) return;
        if (want == 0) glDisable(GL_CULL_FACE);
        else {
            if (cullState <= 0) glEnable(GL_CULL_FACE);
            glFrontFace(want == 1 ? GL_CW : GL_CCW);
        }
        cullState = want;
    };
    // Open meshes show both sides. A mirrored solid has its winding reversed, so the other
    // orientation counts as its front.
    auto cullFor = [&](const Item& it) { cull(!it.g->solid ? 0 : it.mirrored ? 2 : 1); };

    // Sun shadows over a square around what the camera looks at.
    bool shadows = look.shadowSize > 0 && m.prepareShadows(look.shadowSize);
    Mat4 lightViewProj;
    if (shadows) {
        const float extent = look.shadowExtent;
        // The square is centred half an extent ahead of the camera, as most of what lies behind it
        // is not on screen. At level 2, with extent 30, the centre is 15 m ahead and the square 60
        // m wide.
        Vector3 centre = camPos + camRot * Vector3::forward() * (extent * 0.5f);
        // lookRotation needs an up vector that is not parallel to the view direction, so a sun
        // almost straight overhead uses forward.
        Vector3 up = std::fabs(m.sunDir.y) > 0.99f ? Vector3::forward() : Vector3::up();
        Quaternion lq = Quaternion::lookRotation(m.sunDir, up);
        // The square moves in whole texels, so shadow edges hold still while the camera moves.
        const float texel = 2 * extent / static_cast<float>(m.shadowSize);
        const Vector3 right = lq * Vector3::right(), lup = lq * Vector3::up();
        const float sx = Vector3::dot(centre, right), sy = Vector3::dot(centre, lup);
        // Moves the centre to the nearest whole texel along the light's own axes. At level 2 a
        // texel is 60 / 1536, about 0.039 m; an sx of 1.0 is 25.6 texels, rounds to 26 and shifts
        // the square by about 0.016 m.
        centre = centre + right * (std::round(sx / texel) * texel - sx) + lup * (std::round(sy / texel) * texel - sy);
        // The light's eye stands 200 m back towards the sun with depth from 1 to 400, so casters
        // count from 199 m before the centre to 200 m beyond it.
        lightViewProj = mul(orthographic(extent, 1, 400), viewMatrix(centre - m.sunDir * 200, lq));
        const Frustum lightBox(lightViewProj);
        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
        glViewport(0, 0, m.shadowSize, m.shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth a little away from the light, more on steep faces, so that lit
        // surfaces do not shade themselves in stripes.
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(m.depthProg);
        glUniformMatrix4fv(m.dViewProj, 1, GL_FALSE, lightViewProj.m);
        for (const Item& it : items) {
            // See-through pieces cast nothing; the map can hold only lit or unlit, and a faint
            // pane would throw a full shadow.
            if (!it.r->castShadows || it.r->color.a < 1) continue;
            // Casters outside the light's box throw nothing on the square.
            if (!lightBox.sees(it.centre, it.radius)) continue;
            glUniformMatrix4fv(m.dModel, 1, GL_FALSE, it.mm.model.m);
            cullFor(it);
            glBindVertexArray(it.g->vao);
            glDrawElements(GL_TRIANGLES, it.g->indexCount, GL_UNSIGNED_INT, nullptr);
            ++m.stats.drawCalls;
            ++m.stats.shadowCasters;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        cull(0);
        // The main pass needs the window's framebuffer and its full viewport back; otherwise it
        // would draw into the shadow map at that map's size.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
    }

    Color cc = cam->clearColor;
    glClearColor(cc.r, cc.g, cc.b, cc.a);
    // glClear() respects the depth mask, so writes must be on or the last frame's depth would
    // remain.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE); // other content's winding is not guaranteed; two-sided lighting covers it
    cullState = 0;
    // The sky is drawn after the opaque scene, at the far plane, so only the pixels it shows
    // are shaded.
    auto drawSky = [&] {
        if (!cam->clearWithSky) return;
        // The sky triangle lies at depth 1, the same value the buffer was cleared to, so it passes
        // where nothing was drawn only if equal counts; LESS would reject it everywhere.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glUseProgram(skyProg.id);
        Mat4 inv = inverse(viewProj);
        glUniformMatrix4fv(skyProg.invVp, 1, GL_FALSE, inv.m);
        uniform3(skyProg.zenith, sky.zenith);
        uniform3(skyProg.horizon, sky.horizon);
        uniform3(skyProg.ground, sky.ground);
        uniform3(skyProg.sunDir, m.sunDir);
        uniform3(skyProg.sunColor, sky.sunColor);
        glUniform1f(skyProg.sunGlow, sky.sunGlow);
        glUniform1f(skyProg.stars, sky.stars);
        glUniform1f(skyProg.exposure, sky.exposure);
        glBindVertexArray(m.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++m.stats.drawCalls;
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        // The see-through pieces that come later set uniforms of the mesh program, so it is put
        // back here.
        glUseProgram(prog.id);
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    glUseProgram(prog.id);
    glUniformMatrix4fv(prog.viewProj, 1, GL_FALSE, viewProj.m);
    uniform3(prog.sunDir, m.sunDir);
    uniform3(prog.sunColor, sky.sunColor);
    uniform3(prog.skyAmbient, sky.skyAmbient);
    uniform3(prog.groundAmbient, sky.groundAmbient);
    uniform3(prog.camPos, camPos);
    uniform3(prog.fogColor, sky.horizon);
    glUniform2f(prog.fog, sky.fogStart, sky.fogDensity);
    glUniform1f(prog.exposure, sky.exposure);
    glUniformMatrix4fv(prog.lightVp, 1, GL_FALSE, lightViewProj.m);
    // Fixed texture units for this pass: 0 for the picture, 1 for the shadow map, 2 for the normal
    // map. Unit 0 is kept active between draws because texture() binds to whichever unit is
    // active.
    glUniform1i(prog.tex, 0);
    glUniform1i(prog.shadowMap, 1);
    glUniform1i(prog.normalTex, 2);
    glUniform1f(prog.alphaCut, 0.0f);
    glUniform1f(prog.shadowTexel, m.shadowSize ? 1.0f / static_cast<float>(m.shadowSize) : 0.0f);
    if (look.pointLights) {
        const auto& lamps = RenderSettings::pointLights();
        // The cap matches the local arrays and the shader's eight slots, so the copy loop stays
        // within both.
        const int n = static_cast<int>(std::min(lamps.size(), RenderSettings::kMaxPointLights));
        float pos[4 * RenderSettings::kMaxPointLights] = {}, col[3 * RenderSettings::kMaxPointLights] = {};
        for (int i = 0; i < n; ++i) {
            const auto& l = lamps[static_cast<size_t>(i)];
            const Vector3 c = linear(l.color) * std::max(l.color.a, 0.0f);
            pos[i * 4] = l.position.x;
            pos[i * 4 + 1] = l.position.y;
            pos[i * 4 + 2] = l.position.z;
            // The shader multiplies by this instead of dividing. addPointLight() accepts only
            // finite ranges above zero, so the division here is sound.
            pos[i * 4 + 3] = 1.0f / l.range;
            col[i * 3] = c.x;
            col[i * 3 + 1] = c.y;
            col[i * 3 + 2] = c.z;
        }
        // Sent even when it is zero: uniforms keep their values between frames, and lamps removed
        // since would go on shining.
        glUniform1i(prog.pointCount, n);
        if (n) {
            glUniform4fv(prog.pointPos, n, pos);
            glUniform3fv(prog.pointColor, n, col);
        }
        m.stats.pointLights = n;
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? m.shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);

    std::vector<const Item*> transparent;
    // Draws one gathered piece with the mesh program, for the opaque loop and the see-through loop
    // alike. It sets each per-object uniform every time, since the last piece's values would carry
    // over.
    auto drawOne = [&](const Item& it) {
        const Color& c = it.r->color;
        glUniformMatrix4fv(prog.model, 1, GL_FALSE, it.mm.model.m);
        glUniformMatrix3fv(prog.normalMat, 1, GL_FALSE, it.mm.normal);
        const Material* mat = it.r->sharedMaterial.get();
        // The renderer's colour and the material's multiply in display terms, and the product is
        // then made linear for the shader.
        const Color tint = mat ? Color(c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b, c.a * mat->color.a) : c;
        const Vector3 lin = linear(tint);
        glUniform4f(prog.color, lin.x, lin.y, lin.z, tint.a);
        // With a material its picture is used, even if it has none; the renderer's own texture
        // counts only without a material.
        const std::shared_ptr<SkinTexture>& skin = mat ? mat->mainTexture : it.r->texture;
        // Both looked up (and so uploaded, which binds) before either is bound.
        GLuint tex = skin ? m.texture(skin) : 0;
        GLuint ntex = look.normalMaps && mat && mat->normalTexture && mat->normalStrength > 0 ? m.texture(mat->normalTexture) : 0;
        glUniform1f(prog.useTex, tex ? 1.0f : 0.0f);
        const float ox = it.r->textureOffsetX + (mat ? mat->offsetX : 0.0f);
        const float oy = it.r->textureOffsetY + (mat ? mat->offsetY : 0.0f);
        glUniform2f(prog.texOffset, ox, oy);
        if (tex) glBindTexture(GL_TEXTURE_2D, tex);
        // Emitted light: the material's and the renderer's own (a brake lamp), a its strength.
        Vector3 e = linear(it.r->emissive) * std::max(it.r->emissive.a, 0.0f);
        if (mat) e = e + linear(mat->emissive) * std::max(mat->emissive.a, 0.0f);
        uniform3(prog.emissive, e);
        glUniform1f(prog.gloss, std::clamp(mat ? mat->gloss : 0.2f, 0.0f, 1.0f));
        if (look.normalMaps) {
            // Zero makes the shader skip the normal map, so a texture left on unit 2 by an earlier
            // piece has no effect.
            glUniform1f(prog.normalStrength, ntex ? mat->normalStrength : 0.0f);
            if (ntex) {
                glActiveTexture(GL_TEXTURE2);
                glBindTexture(GL_TEXTURE_2D, ntex);
                glActiveTexture(GL_TEXTURE0);
            }
        }
        cullFor(it);
        glBindVertexArray(it.g->vao);
        if (it.r->depthBias > 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Negative offsets pull a piece laid on another surface towards the camera, so that it
            // wins the depth test. The offset is switched off after the draw so the next piece is
            // not moved.
            glPolygonOffset(-1.0f, -it.r->depthBias);
        }
        glDrawElements(GL_TRIANGLES, it.g->indexCount, GL_UNSIGNED_INT, nullptr);
        m.stats.triangles += it.g->indexCount / 3;
        if (it.r->depthBias > 0) glDisable(GL_POLYGON_OFFSET_FILL);
        ++m.stats.drawCalls;
    };
    for (const Item& it : items) {
        if (!view.sees(it.centre, it.radius)) {
            ++m.stats.culled;
            continue;
        }
        // Held back by pointer, which is sound because items no longer grows. Opaque pieces are
        // drawn at once in near-to-far order.
        if (it.r->color.a < 1) transparent.push_back(&it);
        else drawOne(it);
    }
    // Sprites and the sky triangle must be drawn whichever way they wind, so culling goes off
    // before them.
    cull(0);
    m.drawSprites(prog);
    // Placed after what writes depth and before what blends, so that glass and smoke have the sky
    // behind them to mix with.
    drawSky();
    // Blob shadows lie on the opaque ground, under see-through pieces and particles.
    if (look.blobs) {
        m.drawBlobs(viewProj, camPos, view, look);
        // drawBlobs() may have switched to its own program, and drawOne() sets uniforms on
        // whichever program is in use.
        glUseProgram(prog.id);
    }
    if (!transparent.empty()) {
        // Far to near, so see-through pieces blend over what lies behind them.
        Vector3 fwd = camRot * Vector3::forward();
        // Depth is that of the piece's origin along the view direction, not of its nearest point,
        // so large or crossing panes are ordered by their pivots.
        auto depthOf = [&](const Item* it) {
            Vector3 p{it->mm.model.at(0, 3), it->mm.model.at(1, 3), it->mm.model.at(2, 3)};
            return Vector3::dot(p - camPos, fwd);
        };
        std::sort(transparent.begin(), transparent.end(), [&](const Item* a, const Item* b) { return depthOf(a) > depthOf(b); });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // With depth writes off, a pane does not hide another one behind it, while opaque pieces
        // in front still cover both.
        glDepthMask(GL_FALSE);
        for (const Item* it : transparent) drawOne(*it);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    cull(0);
    // Unlit puffs take the scene's light (in display terms), so smoke is dim at night.
    Vector3 tint{1, 1, 1};
    if (look.hemisphere) {
        const Vector3 l = sky.skyAmbient + sky.sunColor * 0.6f;
        // Exposure and gamma without the tone curve, capped at 1. The red channel by day is 0.3 +
        // 1.3 * 0.6 = 1.08, times 0.85, encoded to about 0.96; by night 0.095 * 1.2 gives about
        // 0.37. Level 0 keeps the tint at white.
        auto enc = [&](float v) { return std::min(1.0f, std::pow(std::max(v * sky.exposure, 0.0f), 1 / 2.2f)); };
        tint = {enc(l.x), enc(l.y), enc(l.z)};
    }
    m.drawParticles(viewProj, camRot * Vector3::right(), camRot * Vector3::up(), tint);
    glBindVertexArray(0);

    // Free buffers of meshes gone or unseen for a while (a scene load frees many at once).
    if (m.frame % 120 == 0) {
        for (auto it = m.meshes.begin(); it != m.meshes.end();) {
            // Checked every 120 frames, so an idle mesh goes between 600 and about 720 frames
            // after its last use. If it is needed again, upload() finds no entry and sends it
            // anew. Textures are freed only when their picture is gone, however long unused.
            if (it->second.owner.expired() || m.frame - it->second.lastUsedFrame > 600) {
                m.freeMesh(it->second);
                it = m.meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m.textures.begin(); it != m.textures.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = m.textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Time spent on the CPU issuing the frame; the GPU may still be working on it.
    m.stats.cpuMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Reads the back buffer, so it belongs after render() and before the window swaps its buffers,
// after which the contents are undefined. Returns false if the window is gone, has no size, or the
// file cannot be written.
bool RenderSystem::screenshot(const std::string& path) {
    Impl& m = *impl_;
    if (m.windowGone()) return false;
    m.window->makeCurrent();
    int w = m.window->width(), h = m.window->height();
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    // GL pads rows to 4 bytes by default: a picture 5 pixels wide has rows of 15 bytes that would
    // take 16, overrunning the tightly sized buffer and slanting the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        Log::error("screenshot: cannot write " + path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp(), which then returns non-zero. A
    // failure in any of the write calls below therefore ends in this one clean-up branch.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        Log::error("screenshot: PNG encoding failed for " + path);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // GL's first row is the bottom one.
    for (int y = h - 1; y >= 0; --y) png_write_row(png, px.data() + static_cast<size_t>(y) * w * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data is flushed on closing, so a full disk may show only here.
    return std::fclose(fp) == 0;
}

// Decodes any PNG that libpng accepts into 8-bit RGBA, top row first. On failure width and height
// keep their old values, but rgba may already have been resized and zeroed, so callers must go by
// the return value.
bool RenderSystem::readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    width = static_cast<int>(img.width);
    height = static_cast<int>(img.height);
    return true;
}

} // namespace engine
