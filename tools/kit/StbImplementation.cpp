// stb's BMP reader and PNG writer, compiled into the Windows tool (Debian's
// libstb carries them for Linux). Only the forms the tool uses are built.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
