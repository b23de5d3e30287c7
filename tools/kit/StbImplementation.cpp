// stb's BMP and PNG readers (BMP members; PNG and BMP files that create and
// replace store) and its PNG writer, compiled into the Windows tool (Debian's
// libstb carries them for Linux). Only the forms the tool uses are built.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
