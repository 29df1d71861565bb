/* cities.c: a short script client. It starts libtavor.so without a window, makes a geographic
 * file with a layer of four cities, asks which of them lie in a rectangle and prints their names.
 *
 *   cities [FOLDER]      the file cities.zgx is made in FOLDER (the current folder by default)
 *
 * Build: cc -std=c11 cities.c -I<include> -L<lib> -ltavor
 */
#include "tavorscript.h"

#include <stdio.h>
#include <string.h>

/* Prints the last host error and answers 1 when the last call failed. */
static int Failed(const char* what)
{
    char buffer[TAVOR_TEXT_SIZE];
    TavorText text = {buffer, sizeof buffer};
    if (TavorLastError() == 0)
        return 0;
    TavorLastErrorText(&text);
    fprintf(stderr, "%s: host error %d: %s\n", what, (int)TavorLastError(), buffer);
    return 1;
}

/* A one-dimensional array over `count` elements of `size` bytes. */
static TavorArray Array(void* data, int32_t size, int32_t count)
{
    TavorArray array;
    memset(&array, 0, sizeof array);
    array.data = data;
    array.elementSize = size;
    array.dimensions = 1;
    array.bounds[0].lower = 0;
    array.bounds[0].upper = count - 1;
    return array;
}

struct City
{
    const char* name;
    double longitude;
    double latitude;
};

int main(int argc, char** argv)
{
    static const struct City cities[] = {
        {"Lisbon", -9.139, 38.722}, {"Madrid", -3.704, 40.417}, {"Paris", 2.352, 48.857}, {"Berlin", 13.405, 52.520}};
    static char program[] = "cities";
    static char* arguments[] = {program, NULL};
    const int32_t all = -8, point = 2, geographic = 1, found = 4, replace = 0, slot = 0;
    char path[80];
    int32_t file, layer, feature, count, i;
    int status = 0;

    snprintf(path, sizeof path, "%s/cities.zgx", argc > 1 ? argv[1] : ".");
    if (SDLLINIT(0, 0, 0, 0, TAVOR_CLIENT_SCRIPT, 1, arguments) == NULL) {
        fprintf(stderr, "the library did not start\n");
        return 1;
    }
    file = KVONEWGEOFILE(path, "Four cities", "");
    if (Failed("NewGeoFile"))
        return 1;
    layer = KVONEWGEOLAYER(&file, &point, "Cities", "Capitals");
    if (Failed("NewGeoLayer"))
        return 1;
    for (i = 0; i < 4; ++i) {
        double coords[4] = {1, 1, 0, 0};
        TavorArray array = Array(coords, sizeof(double), 4);
        coords[2] = cities[i].longitude;
        coords[3] = cities[i].latitude;
        feature = KVOADDROW(&layer, cities[i].name, &geographic);
        KVOPUTCOORDS(&feature, &all, &array);
        KVOPUTSTRING(&feature, "_NAME", cities[i].name);
        if (Failed(cities[i].name))
            return 1;
    }

    /* The cities south-west of the Pyrenees: a query by location into the script's class 4. */
    {
        double corners[4] = {-10, 35, 0, 45};
        TavorArray rect = Array(corners, sizeof(double), 4);
        int32_t layers[1];
        TavorArray list = Array(layers, sizeof(int32_t), 1);
        const int32_t none = 0;
        layers[0] = layer;
        KVOQUERYBYLOCATION(&all, &list, &rect, &found, &replace, "");
        count = KVOCOUNTQUERY(&all, &list, &found, &none);
        if (Failed("QueryByLocation"))
            return 1;
        printf("%d of 4 cities lie in the rectangle:\n", (int)count);
        for (feature = KVOFINDFIRST(&slot, &all, &list, &found); TavorLastError() == 0; feature = KVOFINDNEXT(&slot)) {
            char name[TAVOR_TEXT_SIZE];
            TavorText text = {name, sizeof name};
            KVOGETSTRING(&feature, "_NAME", &text);
            printf("  %s\n", name);
        }
        /* The end of a walk is host error 21000. */
        status = TavorLastError() == 21000 && count == 2 ? 0 : 1;
    }
    KVOCLOSEFILE(&file, &replace);
    SDLLTERM();
    return status;
}
