// The stb libraries the toolkit uses, declared once (implemented in klStb.cpp).
#pragma once
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
