// A stand-in for a published client: it notes in its folder that it ran.
#include <cstdio>

int main() {
  FILE* f = std::fopen("arranco.txt", "w");
  if (!f) return 1;
  std::fputs("arranco\n", f);
  std::fclose(f);
  return 0;
}
