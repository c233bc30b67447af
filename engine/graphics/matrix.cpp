/*
 * Builds the 4x4 float matrices of the 3D path and keeps the current world, view, projection and
 * screen matrices in g_DrawMatrices. Matrices act on row vectors, so translations sit in row 3.
 * Each Set*Matrix setter stores its copy and passes it to the 3D device only while Use3D is
 * nonzero. SetTargetMatrices ties the builders together for a w x h target.
 */
#include "engine/graphics/matrix.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"

DrawMatrices g_DrawMatrices{};

void BuildIdentityMatrix(Matrix4* out) {
  std::memset(out, 0, sizeof *out);
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
}

// The product is built in r before it is stored, so out may be the same record as a or b; each sum
// is taken in double.
void MultiplyMatrix(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  Matrix4 r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a->m[i][k]) * b->m[k][j];
      r.m[i][j] = static_cast<float>(sum);
    }
  }
  *out = r;
}

// Maps -1..1 to pixels with y flipped: for w = 640 and cx = 320, x = -1 gives 0 and x = 1 gives
// 640.
void BuildScreenMatrix(Matrix4* out, float cx, float cy, float w, float h) {
  std::memset(out, 0, sizeof *out);
  out->m[0][0] = w * 0.5f;
  out->m[1][1] = h * -0.5f;
  out->m[2][2] = 1.0f;
  out->m[3][3] = 1.0f;
  out->m[3][0] = cx;
  out->m[3][1] = cy;
}

namespace {
void Normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is rather than divided by zero.
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}
void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

// Left-handed view basis: z points from eye to target, x = up x z and y = z x x. The axes fill the
// columns, and row 3 holds minus each axis dotted with the eye, so the eye lands on the origin.
void BuildLookAtMatrix(Matrix4* out, const float eye[3], const float at[3], const float up[3]) {
  float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
  Normalise(z);
  float x[3];
  Cross(up, z, x);
  Normalise(x);
  float y[3];
  Cross(z, x, y);
  for (int c = 0; c < 3; ++c) {
    out->m[c][0] = x[c];
    out->m[c][1] = y[c];
    out->m[c][2] = z[c];
    out->m[c][3] = 0.0f;
  }
  out->m[3][0] = -Dot(x, eye);
  out->m[3][1] = -Dot(y, eye);
  out->m[3][2] = -Dot(z, eye);
  out->m[3][3] = 1.0f;
}

int BuildPerspectiveMatrix(Matrix4* out, float angle, float nearZ, float farZ) {
  const double s = std::sin(angle / 2.0);
  // Returns -1 and leaves out untouched when near and far lie within 0.01 or sin(angle / 2) is
  // below 0.01; c is then the cotangent of half the angle.
  if (std::fabs(farZ - nearZ) < 0.01 || std::fabs(s) < 0.01) return -1;
  const double c = std::cos(angle / 2.0) / s;
  int w = 640, h = 480;
  QueryScreenSizeBody(&w, &h);
  std::memset(out, 0, sizeof *out);
  // The x scale is divided by the width-to-height ratio, which is 640 x 480 unless the query
  // writes other sizes.
  out->m[0][0] = static_cast<float>(c * h / w);
  out->m[1][1] = static_cast<float>(c);
  // Depth becomes far / (far - near) x (z - near), and w = z through m[2][3], so near maps to 0
  // and far to 1.
  out->m[2][2] = farZ / (farZ - nearZ);
  out->m[3][2] = -out->m[2][2] * nearZ;
  out->m[2][3] = 1.0f;
  return 0;
}

int SetWorldMatrix(const Matrix4* m) {
  g_DrawMatrices.world = *m;
  if (Use3D != 0) G_D3D_SetWorldTransform(&m->m[0][0]);
  return 0;
}

int SetViewMatrix(const Matrix4* m) {
  g_DrawMatrices.view = *m;
  if (Use3D != 0) G_D3D_SetViewTransform(&m->m[0][0]);
  return 0;
}

int SetProjectionMatrix(const Matrix4* m) {
  g_DrawMatrices.projection = *m;
  if (Use3D != 0) G_D3D_SetProjectionTransform(&m->m[0][0]);
  return 0;
}

void SetTargetMatrices(int w, int h) {
  Matrix4 m{};
  BuildIdentityMatrix(&m);
  SetWorldMatrix(&m);
  BuildScreenMatrix(&g_DrawMatrices.screen, w * 0.5f, h * 0.5f, static_cast<float>(w), static_cast<float>(h));
  // h / 2 is integer division. For h = 480, d is about 458.4, so the eye sits near z = -415.4
  // looking toward +z, with near about 45.8 and far about 1458.4.
  const float d = static_cast<float>(h / 2) * 1.9098593f;
  const float eye[3] = {w * 0.5f, h * 0.5f, 43.0f - d};
  const float at[3] = {w * 0.5f, h * 0.5f, 44.0f - d};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  BuildLookAtMatrix(&m, eye, at, up);
  SetViewMatrix(&m);
  // When the perspective build fails, the previous projection stays in place.
  if (BuildPerspectiveMatrix(&m, 1.0471976f, d * 0.1f, d + 1000.0f) == 0) SetProjectionMatrix(&m);
}
