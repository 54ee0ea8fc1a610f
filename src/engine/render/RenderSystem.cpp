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
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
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
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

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
    if (std::fabs(det) < 1e-12f) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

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
    float t = 1.0f / std::tan(fovYDeg * 3.14159265f / 360.0f);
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
    const Vector3 rows[3] = {r, u, -f};
    for (int i = 0; i < 3; ++i) {
        v.at(i, 0) = rows[i].x;
        v.at(i, 1) = rows[i].y;
        v.at(i, 2) = rows[i].z;
        v.at(i, 3) = -Vector3::dot(rows[i], p);
    }
    return v;
}

struct ModelMats {
    Mat4 model;
    float normal[9];
};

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

// Bodies are written once for desktop GL 3.3 and GLES 3; only the first line differs.
const char* kHeader = "#version 330 core\n#ifdef GL_ES\nprecision mediump float;\n#endif\n";

const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vLight;
out vec2 vUv;
void main() {
    vUv = aUv;
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vLight = uLightViewProj * w;
    vNormal = uNormalMat * aNormal;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vLight;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uUseTex;
uniform vec2 uTexOffset;
uniform float uAlphaCut;
uniform sampler2D uShadowMap;
uniform float uShadows;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
out vec4 fragColor;
void main() {
    vec3 n = vNormal;
    if (dot(n, n) < 1e-6) n = vec3(0.0, 1.0, 0.0);
    n = normalize(n);
    // Two-sided: light the side the camera sees, whatever the winding.
    if (dot(n, uCamPos - vWorld) < 0.0) n = -n;
    float lambert = max(dot(n, -uSunDir), 0.0);
    if (uShadows > 0.5 && lambert > 0.0) {
        vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            // Four taps soften the edge of a low-resolution map.
            float lit = 0.0;
            for (int i = 0; i < 4; ++i) {
                vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * uShadowTexel;
                lit += (p.z - 0.002 <= texture(uShadowMap, p.xy + o).r) ? 1.0 : 0.0;
            }
            lambert *= lit * 0.25;
        }
    }
    vec4 albedo = uColor;
    if (uUseTex > 0.5) albedo *= texture(uTex, fract(vUv + uTexOffset));
    if (albedo.a < uAlphaCut) discard;
    vec3 c = albedo.rgb * (uAmbient + uSunColor * lambert);
    fragColor = vec4(c, albedo.a);
}
)";

const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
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
    c += uSunColor * pow(sun, 256.0) * 0.8;
    if (uStars > 0.0 && d.y > 0.05) {
        float s = hash(floor(d * 300.0));
        if (s > 0.997) c += vec3(uStars);
    }
    fragColor = vec4(c, 1.0);
}
)";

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

const char* kParticleFs = R"(
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
    // Soft round puffs without a texture.
    float r = length(vUv * 2.0 - 1.0);
    float a = vColor.a * clamp(1.0 - r, 0.0, 1.0);
    if (a <= 0.003) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

GLuint compile(GLenum type, const char* body) {
    GLuint s = glCreateShader(type);
    const char* src[2] = {kHeader, body};
    glShaderSource(s, 2, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("shader: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs) {
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("shader link: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct SkyColors {
    Vector3 zenith, horizon, ground, sunColor, ambient;
    float stars;
};

const SkyColors kDay{{0.22f, 0.45f, 0.85f}, {0.68f, 0.8f, 0.95f}, {0.35f, 0.33f, 0.3f}, {0.9f, 0.88f, 0.8f}, {0.38f, 0.4f, 0.45f}, 0};
const SkyColors kNight{{0.01f, 0.02f, 0.06f}, {0.06f, 0.08f, 0.16f}, {0.03f, 0.03f, 0.04f}, {0.3f, 0.34f, 0.45f}, {0.12f, 0.13f, 0.2f}, 0.8f};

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
    uint64_t lastUsedFrame = 0;
    Vector3 centre{}; // bounding sphere in the mesh's own space
    float radius = 0;
};

// The six planes of a view-projection's frustum (a x + b y + c z + d >= 0 inside).
struct Frustum {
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
    bool sees(const Vector3& c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

} // namespace

struct RenderSystem::Impl {
    Window* window = nullptr;
    std::weak_ptr<void> windowLife;
    bool windowGone() const { return windowLife.expired(); }
    int quality = 1;
    bool ok = false;
    std::string skyName = "day";
    std::string sceneSky = RenderSettings::kDefaultSky; // the scene's setting last applied
    SkyColors skyColors = kDay;
    Vector3 sunDir = Vector3(0.35f, -0.8f, 0.45f).normalized();
    FrameStats stats;
    uint64_t frame = 0;

    GLuint meshProg = 0, skyProg = 0, particleProg = 0, depthProg = 0;
    GLint dModel = -1, dViewProj = -1, uLightVp = -1, uShadows = -1, uShadowMap = -1, uShadowTexel = -1;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    GLint uModel = -1, uViewProj = -1, uNormalMat = -1, uColor = -1, uSunDir = -1, uSunColor = -1, uAmbient = -1,
          uCamPos = -1;
    GLint sInvVp = -1, sZenith = -1, sHorizon = -1, sGround = -1, sSunDir = -1, sSunColor = -1, sStars = -1;
    GLint pViewProj = -1;
    GLuint emptyVao = 0, particleVao = 0, particleVbo = 0;
    size_t particleCapacity = 0;
    std::vector<float> particleData;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const SkinTexture*, GpuTexture> textures;
    GLint uTex = -1, uUseTex = -1, uTexOffset = -1, uAlphaCut = -1;
    std::shared_ptr<Mesh> spriteQuad;

    GLuint texture(const std::shared_ptr<SkinTexture>& t);

    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void freeMesh(GpuMesh& g) {
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
        glDeleteVertexArrays(1, &g.vao);
    }
    bool prepareShadows(int size);
    void drawSprites();
    void drawParticles(const Mat4& viewProj, const Vector3& camRight, const Vector3& camUp);
};

GpuMesh* RenderSystem::Impl::upload(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes[mesh.get()];
    bool stale = g.owner.expired();
    if (!stale && g.version == mesh->version() && g.vao) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glEnableVertexAttribArray(0);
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
        g.centre = (lo + hi) * 0.5f;
        g.radius = (hi - lo).magnitude() * 0.5f;
    }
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
    for (uint32_t t : mesh->triangles)
        if (t < n) idx.push_back(t);
    idx.resize(idx.size() / 3 * 3);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.owner = mesh;
    g.version = mesh->version();
    ++stats.meshUploads;
    return &g;
}

GLuint RenderSystem::Impl::texture(const std::shared_ptr<SkinTexture>& t) {
    if (t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4) return 0;
    GpuTexture& g = textures[t.get()];
    if (!g.owner.expired() && g.version == t->version() && g.id) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.owner = t;
    g.version = t->version();
    return g.id;
}

bool RenderSystem::Impl::prepareShadows(int size) {
    if (shadowFbo && shadowSize == size) return true;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
    if (!complete) Log::warning("shadow map framebuffer incomplete; shadows off");
    return complete;
}

// Sprites: one shared unit quad, scaled per sprite, cut out where the picture is clear.
void RenderSystem::Impl::drawSprites() {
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
    g->lastUsedFrame = frame;
    glUniform1f(uAlphaCut, 0.5f);
    glUniform1f(uUseTex, 1.0f);
    glUniform2f(uTexOffset, 0, 0);
    glBindVertexArray(g->vao);
    for (SpriteRenderer* s : sprites) {
        if (!s->isActiveAndEnabled() || !s->sprite || s->color.a <= 0) continue;
        GLuint tex = texture(s->sprite);
        if (!tex) continue;
        ModelMats mm = modelMatrices(s->transform());
        const float size[2] = {s->width, s->height};
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 3; ++r) {
                mm.model.at(r, c) *= size[c];
                mm.normal[c * 3 + r] *= std::fabs(size[c]) > 1e-6f ? 1.0f / size[c] : 0.0f;
            }
        glUniformMatrix4fv(uModel, 1, GL_FALSE, mm.model.m);
        glUniformMatrix3fv(uNormalMat, 1, GL_FALSE, mm.normal);
        glUniform4f(uColor, s->color.r, s->color.g, s->color.b, s->color.a);
        glBindTexture(GL_TEXTURE_2D, tex);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    glUniform1f(uAlphaCut, 0.0f);
}

void RenderSystem::Impl::drawParticles(const Mat4& viewProj, const Vector3& camRight, const Vector3& camUp) {
    particleData.clear();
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
                if (p.stretch.sqrMagnitude() > 1e-8f) {
                    // A streak: as wide as the particle, turned about its own axis to face the camera.
                    Vector3 side = Vector3::cross(p.stretch, camFwd);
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
        if (pass == 0) blendedFloats = particleData.size();
    }
    size_t verts = particleData.size() / 9;
    size_t blendedVerts = blendedFloats / 9;
    stats.particles = static_cast<int>(verts / 6);
    if (!verts) return;
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    size_t bytes = particleData.size() * sizeof(float);
    if (bytes > particleCapacity) {
        particleCapacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData.data());
    glUseProgram(particleProg);
    glUniformMatrix4fv(pViewProj, 1, GL_FALSE, viewProj.m);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (blendedVerts) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blendedVerts));
        ++stats.drawCalls;
    }
    if (verts > blendedVerts) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(blendedVerts), static_cast<GLsizei>(verts - blendedVerts));
        ++stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

RenderSystem::RenderSystem(Window& window, int quality) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.window = &window;
    m.windowLife = window.lifeToken();
    m.quality = quality;
    QualitySettings::setQualityLevel(quality);
    window.makeCurrent();
    m.meshProg = link(kMeshVs, kMeshFs);
    m.skyProg = link(kSkyVs, kSkyFs);
    m.particleProg = link(kParticleVs, kParticleFs);
    m.depthProg = link(kMeshVs, kDepthFs);
    m.ok = m.meshProg && m.skyProg && m.particleProg && m.depthProg;
    if (!m.ok) return;
    m.uModel = glGetUniformLocation(m.meshProg, "uModel");
    m.uViewProj = glGetUniformLocation(m.meshProg, "uViewProj");
    m.uNormalMat = glGetUniformLocation(m.meshProg, "uNormalMat");
    m.uColor = glGetUniformLocation(m.meshProg, "uColor");
    m.uSunDir = glGetUniformLocation(m.meshProg, "uSunDir");
    m.uSunColor = glGetUniformLocation(m.meshProg, "uSunColor");
    m.uAmbient = glGetUniformLocation(m.meshProg, "uAmbient");
    m.uCamPos = glGetUniformLocation(m.meshProg, "uCamPos");
    m.uLightVp = glGetUniformLocation(m.meshProg, "uLightViewProj");
    m.uTex = glGetUniformLocation(m.meshProg, "uTex");
    m.uUseTex = glGetUniformLocation(m.meshProg, "uUseTex");
    m.uTexOffset = glGetUniformLocation(m.meshProg, "uTexOffset");
    m.uAlphaCut = glGetUniformLocation(m.meshProg, "uAlphaCut");
    m.uShadows = glGetUniformLocation(m.meshProg, "uShadows");
    m.uShadowMap = glGetUniformLocation(m.meshProg, "uShadowMap");
    m.uShadowTexel = glGetUniformLocation(m.meshProg, "uShadowTexel");
    m.dModel = glGetUniformLocation(m.depthProg, "uModel");
    m.dViewProj = glGetUniformLocation(m.depthProg, "uViewProj");
    m.sInvVp = glGetUniformLocation(m.skyProg, "uInvViewProj");
    m.sZenith = glGetUniformLocation(m.skyProg, "uZenith");
    m.sHorizon = glGetUniformLocation(m.skyProg, "uHorizon");
    m.sGround = glGetUniformLocation(m.skyProg, "uGround");
    m.sSunDir = glGetUniformLocation(m.skyProg, "uSunDir");
    m.sSunColor = glGetUniformLocation(m.skyProg, "uSunColor");
    m.sStars = glGetUniformLocation(m.skyProg, "uStars");
    m.pViewProj = glGetUniformLocation(m.particleProg, "uViewProj");
    glGenVertexArrays(1, &m.emptyVao);
    glGenVertexArrays(1, &m.particleVao);
    glGenBuffers(1, &m.particleVbo);
    glBindVertexArray(m.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    glBindVertexArray(0);
}

RenderSystem::~RenderSystem() {
    Impl& m = *impl_;
    // A window closed first took its context and every GL object with it.
    if (m.windowGone()) return;
    m.window->makeCurrent();
    for (auto& [key, g] : m.meshes) m.freeMesh(g);
    for (auto& [key, t] : m.textures) glDeleteTextures(1, &t.id);
    if (m.particleVbo) glDeleteBuffers(1, &m.particleVbo);
    if (m.particleVao) glDeleteVertexArrays(1, &m.particleVao);
    if (m.emptyVao) glDeleteVertexArrays(1, &m.emptyVao);
    if (m.meshProg) glDeleteProgram(m.meshProg);
    if (m.skyProg) glDeleteProgram(m.skyProg);
    if (m.particleProg) glDeleteProgram(m.particleProg);
    if (m.depthProg) glDeleteProgram(m.depthProg);
    if (m.shadowTex) glDeleteTextures(1, &m.shadowTex);
    if (m.shadowFbo) glDeleteFramebuffers(1, &m.shadowFbo);
}

bool RenderSystem::ok() const { return impl_->ok; }

bool RenderSystem::setSky(const std::string& name) {
    if (name == "day") impl_->skyColors = kDay;
    else if (name == "night") impl_->skyColors = kNight;
    else {
        Log::warning("unknown sky \"" + name + "\" (day or night)");
        return false;
    }
    impl_->skyName = name;
    return true;
}

const std::string& RenderSystem::sky() const { return impl_->skyName; }
void RenderSystem::setSunDirection(const Vector3& d) {
    if (d.sqrMagnitude() > 1e-8f) impl_->sunDir = d.normalized();
}
Vector3 RenderSystem::sunDirection() const { return impl_->sunDir; }
void RenderSystem::setQuality(int q) {
    impl_->quality = q;
    QualitySettings::setQualityLevel(q);
}
int RenderSystem::quality() const { return impl_->quality; }
const RenderSystem::FrameStats& RenderSystem::lastFrame() const { return impl_->stats; }
size_t RenderSystem::cachedMeshCount() const { return impl_->meshes.size(); }

void RenderSystem::render() {
    Impl& m = *impl_;
    if (!m.ok || m.windowGone()) return;
    auto t0 = std::chrono::steady_clock::now();
    m.stats = {};
    ++m.frame;
    m.window->makeCurrent();
    int w = std::max(1, m.window->width()), h = std::max(1, m.window->height());
    glViewport(0, 0, w, h);
    // The scene's sky, once each time it changes; setSky() called directly holds until then.
    if (std::string scene = RenderSettings::sky(); scene != m.sceneSky) {
        m.sceneSky = scene;
        setSky(scene);
    }

    Camera* cam = Camera::active();
    if (!cam) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Transform& ct = cam->transform();
    Vector3 camPos = ct.position();
    Quaternion camRot = ct.rotation();
    Mat4 proj = frustum(cam->fieldOfView, static_cast<float>(w) / static_cast<float>(h),
                            std::max(0.001f, cam->nearClip), std::max(cam->nearClip + 0.01f, cam->farClip));
    Mat4 viewProj = mul(proj, viewMatrix(camPos, camRot));
    const SkyColors& sky = m.skyColors;

    // Gather once: the shadow pass and the main pass draw the same list.
    struct Item {
        MeshRenderer* r;
        GpuMesh* g;
        ModelMats mm;
    };
    std::vector<Item> items;
    for (MeshRenderer* r : Runtime::get().findObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled() || r->color.a <= 0) continue;
        MeshFilter* f = r->gameObject().getComponent<MeshFilter>();
        if (!f || !f->mesh || f->mesh->triangles.empty()) continue;
        GpuMesh* g = m.upload(f->mesh);
        g->lastUsedFrame = m.frame;
        items.push_back({r, g, modelMatrices(r->transform())});
    }
    // What the camera cannot see is left out of the main pass (shadow casters stay).
    const Frustum view(viewProj);
    auto visible = [&](const Item& it) {
        const Mat4& mm = it.mm.model;
        const Vector3& c = it.g->centre;
        const Vector3 world{mm.at(0, 0) * c.x + mm.at(0, 1) * c.y + mm.at(0, 2) * c.z + mm.at(0, 3),
                            mm.at(1, 0) * c.x + mm.at(1, 1) * c.y + mm.at(1, 2) * c.z + mm.at(1, 3),
                            mm.at(2, 0) * c.x + mm.at(2, 1) * c.y + mm.at(2, 2) * c.z + mm.at(2, 3)};
        float scale = 0;
        for (int col = 0; col < 3; ++col)
            scale = std::max(scale, std::sqrt(mm.at(0, col) * mm.at(0, col) + mm.at(1, col) * mm.at(1, col) +
                                              mm.at(2, col) * mm.at(2, col)));
        return view.sees(world, it.g->radius * scale);
    };

    // Sun shadows over a square around what the camera looks at.
    bool shadows = m.quality >= 2 && m.prepareShadows(m.quality >= 3 ? 4096 : 2048);
    Mat4 lightViewProj;
    if (shadows) {
        float extent = m.quality >= 3 ? 60.0f : 40.0f;
        Vector3 centre = camPos + camRot * Vector3::forward() * (extent * 0.5f);
        Vector3 up = std::fabs(m.sunDir.y) > 0.99f ? Vector3::forward() : Vector3::up();
        Quaternion lq = Quaternion::lookRotation(m.sunDir, up);
        lightViewProj = mul(orthographic(extent, 1, 400), viewMatrix(centre - m.sunDir * 200, lq));
        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
        glViewport(0, 0, m.shadowSize, m.shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(m.depthProg);
        glUniformMatrix4fv(m.dViewProj, 1, GL_FALSE, lightViewProj.m);
        for (const Item& it : items) {
            if (!it.r->castShadows || it.r->color.a < 1) continue;
            glUniformMatrix4fv(m.dModel, 1, GL_FALSE, it.mm.model.m);
            glBindVertexArray(it.g->vao);
            glDrawElements(GL_TRIANGLES, it.g->indexCount, GL_UNSIGNED_INT, nullptr);
            ++m.stats.drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
    }

    Color cc = cam->clearColor;
    glClearColor(cc.r, cc.g, cc.b, cc.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE); // content winding is not guaranteed; two-sided lighting covers it
    if (cam->clearWithSky) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(m.skyProg);
        Mat4 inv = inverse(viewProj);
        glUniformMatrix4fv(m.sInvVp, 1, GL_FALSE, inv.m);
        glUniform3f(m.sZenith, sky.zenith.x, sky.zenith.y, sky.zenith.z);
        glUniform3f(m.sHorizon, sky.horizon.x, sky.horizon.y, sky.horizon.z);
        glUniform3f(m.sGround, sky.ground.x, sky.ground.y, sky.ground.z);
        glUniform3f(m.sSunDir, m.sunDir.x, m.sunDir.y, m.sunDir.z);
        glUniform3f(m.sSunColor, sky.sunColor.x, sky.sunColor.y, sky.sunColor.z);
        glUniform1f(m.sStars, sky.stars);
        glBindVertexArray(m.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++m.stats.drawCalls;
        glDepthMask(GL_TRUE);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    glUseProgram(m.meshProg);
    glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(m.uSunDir, m.sunDir.x, m.sunDir.y, m.sunDir.z);
    glUniform3f(m.uSunColor, sky.sunColor.x, sky.sunColor.y, sky.sunColor.z);
    glUniform3f(m.uAmbient, sky.ambient.x, sky.ambient.y, sky.ambient.z);
    glUniform3f(m.uCamPos, camPos.x, camPos.y, camPos.z);
    glUniform1f(m.uShadows, shadows ? 1.0f : 0.0f);
    glUniformMatrix4fv(m.uLightVp, 1, GL_FALSE, lightViewProj.m);
    glUniform1i(m.uShadowMap, 1);
    glUniform1i(m.uTex, 0);
    glUniform1f(m.uAlphaCut, 0.0f);
    glUniform1f(m.uShadowTexel, m.shadowSize ? 1.0f / static_cast<float>(m.shadowSize) : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? m.shadowTex : 0);
    glActiveTexture(GL_TEXTURE0);

    std::vector<const Item*> transparent;
    auto drawOne = [&](const Item& it) {
        const Color& c = it.r->color;
        glUniformMatrix4fv(m.uModel, 1, GL_FALSE, it.mm.model.m);
        glUniformMatrix3fv(m.uNormalMat, 1, GL_FALSE, it.mm.normal);
        glUniform4f(m.uColor, c.r, c.g, c.b, c.a);
        const Material* mat = it.r->sharedMaterial.get();
        if (mat) glUniform4f(m.uColor, c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b, c.a * mat->color.a);
        const std::shared_ptr<SkinTexture>& skin = mat ? mat->mainTexture : it.r->texture;
        GLuint tex = skin ? m.texture(skin) : 0;
        glUniform1f(m.uUseTex, tex ? 1.0f : 0.0f);
        if (tex) {
            glBindTexture(GL_TEXTURE_2D, tex);
            float ox = it.r->textureOffsetX + (mat ? mat->offsetX : 0.0f);
            float oy = it.r->textureOffsetY + (mat ? mat->offsetY : 0.0f);
            glUniform2f(m.uTexOffset, ox, oy);
        }
        glBindVertexArray(it.g->vao);
        if (it.r->depthBias > 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.0f, -it.r->depthBias);
        }
        glDrawElements(GL_TRIANGLES, it.g->indexCount, GL_UNSIGNED_INT, nullptr);
        if (it.r->depthBias > 0) glDisable(GL_POLYGON_OFFSET_FILL);
        ++m.stats.drawCalls;
    };
    for (const Item& it : items) {
        if (!visible(it)) {
            ++m.stats.culled;
            continue;
        }
        if (it.r->color.a < 1) transparent.push_back(&it);
        else drawOne(it);
    }
    if (!transparent.empty()) {
        // Far to near, so see-through pieces blend over what lies behind them.
        Vector3 fwd = camRot * Vector3::forward();
        auto depthOf = [&](const Item* it) {
            Vector3 p{it->mm.model.at(0, 3), it->mm.model.at(1, 3), it->mm.model.at(2, 3)};
            return Vector3::dot(p - camPos, fwd);
        };
        std::sort(transparent.begin(), transparent.end(), [&](const Item* a, const Item* b) { return depthOf(a) > depthOf(b); });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Item* it : transparent) drawOne(*it);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    m.drawSprites();
    m.drawParticles(viewProj, camRot * Vector3::right(), camRot * Vector3::up());
    glBindVertexArray(0);

    // Free buffers of meshes gone or unseen for a while (a scene load frees many at once).
    if (m.frame % 120 == 0) {
        for (auto it = m.meshes.begin(); it != m.meshes.end();) {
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
    m.stats.cpuMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool RenderSystem::screenshot(const std::string& path) {
    Impl& m = *impl_;
    if (m.windowGone()) return false;
    m.window->makeCurrent();
    int w = m.window->width(), h = m.window->height();
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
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
    return std::fclose(fp) == 0;
}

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
