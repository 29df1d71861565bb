/* tavorscript.h: the script interface of libtavor.so, for a host program written in C or in any
 * language that can call C (Python's ctypes, for one).
 *
 * A host loads libtavor.so, calls SDLLINIT with a client kind of 1 or 2, makes its calls and ends
 * with SDLLTERM. Without a display the library runs on Qt's off-screen platform; no window is
 * shown and every message box goes to the host's box hook when it installs one, else it takes its
 * default button; a dialog or prompt that no hook answers is cancelled at once, as Escape cancels
 * it. So an unattended script never blocks.
 *
 * Conventions, which every call keeps:
 * - Numbers are fixed-width: int32_t for integers, handles and references, double for reals.
 * - Texts going in are NUL-terminated, in Windows-1252 or UTF-8. A null text is a bad argument.
 * - Texts coming out go into a buffer that the host owns and describes with a TavorText; a text
 *   that does not fit its buffer fails the call and leaves the buffer as it was. A buffer of
 *   TAVOR_TEXT_SIZE bytes holds every text that a call produces.
 * - Arrays are described by a TavorArray: the first element, the size of one element and the
 *   bounds of each dimension. The call checks the element size and the element count before it
 *   touches an element.
 * - A call that fails records a host error: a number and a text, read with TavorLastError and
 *   TavorLastErrorText, and handed to the raise hook when one is installed. The next call starts
 *   clean. A call that succeeds leaves no host error.
 * - Every call needs the session that SDLLINIT makes for a script client; without one it fails
 *   with TAVOR_ERROR_NO_SESSION.
 * - One thread. An event callback runs inside the call or the event that caused it and may call
 *   the library again; such calls count as nested and their failures show no message box.
 */
#ifndef TAVOR_SCRIPT_H
#define TAVOR_SCRIPT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The calls keep their default visibility in the library, whatever its own default. */
#ifndef TAVOR_API
#if defined(__GNUC__)
#define TAVOR_API __attribute__((visibility("default")))
#else
#define TAVOR_API
#endif
#endif

/* ---------------------------------------------------------------------------------------------
 * Host values
 */

/** The size of a text buffer that holds any text a call produces (255 characters and the NUL). */
#define TAVOR_TEXT_SIZE 256

/** A text buffer owned by the host: `data` points to `size` writable bytes. */
typedef struct TavorText
{
    char* data;
    int32_t size;
} TavorText;

/** The most dimensions an array may have. */
#define TAVOR_MAX_DIMENSIONS 4

/** The bounds of one dimension of an array, both included: its length is upper - lower + 1. */
typedef struct TavorBounds
{
    int32_t lower;
    int32_t upper;
} TavorBounds;

/** An array owned by the host. Its element count is the product of the lengths of its
 *  dimensions (0 dimensions: no elements); the elements lie one after another from `data`, the
 *  first index varying fastest. `elementSize` must be the size of the element type that the call
 *  names: sizeof(int32_t), sizeof(double), sizeof(const char*) for texts going in, or
 *  sizeof(TavorText) for texts coming out. */
typedef struct TavorArray
{
    void* data;
    int32_t elementSize;
    int32_t dimensions;
    TavorBounds bounds[TAVOR_MAX_DIMENSIONS];
} TavorArray;

/** The most elements an array may have. */
#define TAVOR_MAX_ELEMENTS 32767

/** A point of the map in map units (millionths of a degree for a map in degrees). */
typedef struct TavorPoint
{
    int32_t x;
    int32_t y;
} TavorPoint;

/* ---------------------------------------------------------------------------------------------
 * Host errors
 *
 * Numbers: 21000 + the error's number for the record, property, query and file calls (their text
 * starts with the call's name in parentheses, such as "(GetInt) "); 20000 + the error's class x
 * 256 + its number for the requests (KVOS... and KVOKVO...); TAVOR_ERROR_NO_SESSION for a call
 * made without a session.
 */

/** A call was made before SDLLINIT started a script client, or after SDLLTERM. */
#define TAVOR_ERROR_NO_SESSION 19000
/** A call was nested deeper than the library allows (callbacks calling back without end). */
#define TAVOR_ERROR_TOO_DEEP 19001

/** The host error of the last call, 0 when it succeeded. */
TAVOR_API int32_t TavorLastError(void);

/** Copies the text of the last call's host error into `text` (the empty text when there is
 *  none). Returns its length, or -1 when `text` is null or too short (nothing is copied). */
TAVOR_API int32_t TavorLastErrorText(TavorText* text);

/** Called with the host error's number and text whenever a call fails, before the call returns.
 *  The text is valid during the hook only. */
typedef void (*TavorRaiseHook)(int32_t number, const char* text, void* context);

/** Installs the raise hook (null removes it); `context` is passed back to it. */
TAVOR_API void TavorSetRaiseHook(TavorRaiseHook hook, void* context);

/* ---------------------------------------------------------------------------------------------
 * Message boxes
 */

/** Buttons (one of) and icons (one of) of a box, as its style word. */
#define TAVOR_BOX_OK 0x0000
#define TAVOR_BOX_OK_CANCEL 0x0001
#define TAVOR_BOX_YES_NO_CANCEL 0x0003
#define TAVOR_BOX_YES_NO 0x0004
#define TAVOR_BOX_ICON_STOP 0x0010
#define TAVOR_BOX_ICON_QUESTION 0x0020
#define TAVOR_BOX_ICON_EXCLAMATION 0x0030
#define TAVOR_BOX_ICON_INFORMATION 0x0040

/** Answers of a box. */
#define TAVOR_ANSWER_OK 13
#define TAVOR_ANSWER_CANCEL 27
#define TAVOR_ANSWER_YES 6
#define TAVOR_ANSWER_NO 7

/** Answers a box in place of a person: the text and caption (UTF-8) and the style word; returns
 *  one of the TAVOR_ANSWER values that the box's buttons allow. */
typedef int32_t (*TavorBoxHook)(const char* text, const char* caption, int32_t style, void* context);

/** Installs the box hook (null restores real boxes, or default answers without a display). May be
 *  called before SDLLINIT. */
TAVOR_API void TavorSetBoxHook(TavorBoxHook hook, void* context);

/* ---------------------------------------------------------------------------------------------
 * File prompts
 */

/** Answers a file prompt (printing into a PDF file, a file to open or save) in place of a person:
 *  the folder and the file name that the prompt suggests (UTF-8). Writes the path to take into
 *  `path` and returns 1, or returns 0 to cancel the prompt. */
typedef int32_t (*TavorFileHook)(const char* folder, const char* suggested, TavorText* path, void* context);

/** Installs the file hook (null restores real prompts). May be called before SDLLINIT. */
TAVOR_API void TavorSetFileHook(TavorFileHook hook, void* context);

/* ---------------------------------------------------------------------------------------------
 * Life cycle
 */

/** Client kinds of SDLLINIT. */
#define TAVOR_CLIENT_APPLICATION 0
#define TAVOR_CLIENT_SCRIPT 1
#define TAVOR_CLIENT_SCRIPT_IN_HOST 2

/** Starts the library: `reserved` 0, `clientKind` 1 or 2 for a script, argc and argv a command
 *  line (argv[0] the program). Returns the application context, null when refused or when the
 *  start-up failed. A library starts once per load. */
TAVOR_API void* SDLLINIT(uint32_t hostValue, uint32_t reserved, uint32_t ignored, uint32_t creationArgument,
                         uint32_t clientKind, int argc, char** argv);

/** Ends the session and the library; safe in any state. Returns 0. */
TAVOR_API int32_t SDLLTERM(void);

/* ---------------------------------------------------------------------------------------------
 * Events
 *
 * Internal events 3530 to 3611 reach the registered callbacks, slot 0 first, as the event number
 * less 3529 (3549, a feature selected, arrives as 20). The window state is 6, or 7 while the
 * event window is being destroyed. The callbacks' answer of the last one is the event's answer.
 */

/** An event callback. `p1` and `p2` are the event's parameters (a handle, or an address that is
 *  valid during the call only). */
typedef uint8_t (*TavorEventCallback)(int32_t id, int16_t event, int16_t state, intptr_t p1, intptr_t p2);

/** Stores a callback under an id in a free one of the two slots: 1, or 0 when both are taken or
 *  no event window exists (KVOSREGISTEREVENT makes it). A callback of id 0 is never called. */
TAVOR_API int32_t SREGISTERCALLBACK(int32_t id, TavorEventCallback callback);

/** Clears the first slot holding the id: 1, or 0 when none holds it. */
TAVOR_API int32_t SUNREGISTERCALLBACK(int32_t id);

/* ---------------------------------------------------------------------------------------------
 * Calls: records, layer and column properties, queries, files and map files
 *
 * Arguments are passed by address (numbers) or as texts, arrays and text buffers. A call whose
 * result is a number returns it (0 after a failure: check TavorLastError); the others return 0 on
 * success and -1 on failure. Failures are host errors 21000 + the error's number, with a text that
 * starts with the call's name in parentheses, such as "(GetInt) ". Outputs are written only when
 * the call succeeds.
 *
 * - A feature is a 32-bit feature handle, as KVOADDROW, KVOFINDFIRST and KVOFINDNEXT give them.
 * - A layer handle of the property, list and record calls is a layer number (top byte 0) or a
 *   layer reference of one layer (top byte 1 to 8: a session list, low 12 bits its item). The file
 *   and query calls take layer numbers, as KVOOPENFILE and KVONEWGEOLAYER give them.
 * - A count of -8 stands for the whole array; another count must lie from 0 to the array's size.
 * - Coordinates are doubles of map units / 1,000,000 (degrees for a map in latitude and longitude):
 *   the part count, then for each part its point count and that many x, y pairs. They come back
 *   exactly as they were written.
 * - Query classes: 0 every record, 1 the selection, 2 and 3 two display marks (read only), 4 to 7
 *   the script's own. Fill operators: 0 replace, '&' keep only what the query finds too, '|' add.
 */

/* Menu items: the state bits (1 enabled, 2 checked, 4 a text of its own, 8 present) and the text
 * with its mnemonic before the character at `position`. */
TAVOR_API int32_t KVOMENUITEMSTATUS(const int32_t* command);
TAVOR_API int32_t KVOMENUITEMTEXT(const int32_t* command, const int32_t* position, TavorText* text);

/* Columns of one record. Link options: 1 the geographic part, 2 the table part, 3 both. */
TAVOR_API int32_t KVOGETINT(const int32_t* feature, const char* column);
TAVOR_API double KVOGETREAL(const int32_t* feature, const char* column);
TAVOR_API int32_t KVOGETSTRING(const int32_t* feature, const char* column, TavorText* value);
TAVOR_API int32_t KVOPUTINT(const int32_t* feature, const char* column, const int32_t* value);
TAVOR_API int32_t KVOPUTREAL(const int32_t* feature, const char* column, const double* value);
TAVOR_API int32_t KVOPUTSTRING(const int32_t* feature, const char* column, const char* value);
TAVOR_API int32_t KVOADDROW(const int32_t* layer, const char* key, const int32_t* link);
TAVOR_API int32_t KVODELETEROW(const int32_t* feature, const int32_t* link);
TAVOR_API int32_t KVOUNDELETEROW(const int32_t* feature, const int32_t* link);
/* Returns the number of doubles the coordinates take; `coords` is filled only when it holds them. */
TAVOR_API int32_t KVOGETCOORDS(const int32_t* feature, TavorArray* coords);
TAVOR_API int32_t KVOPUTCOORDS(const int32_t* feature, const int32_t* count, const TavorArray* coords);
/* xmin, ymin, xmax, ymax into an array of at least four doubles. */
TAVOR_API int32_t KVOGETEXTENT(const int32_t* feature, TavorArray* extent);

/* Layer properties 0 to 34 and column properties 1 to 12 (docs/scripting.md lists them). */
TAVOR_API int32_t KVOQUERYLAYERINT(const int32_t* layer, const int32_t* property);
TAVOR_API int32_t KVOQUERYLAYERSTRING(const int32_t* layer, const int32_t* property, TavorText* value);
TAVOR_API int32_t KVOSETLAYERINT(const int32_t* layer, const int32_t* property, const int32_t* value);
TAVOR_API int32_t KVOSETLAYERSTRING(const int32_t* layer, const int32_t* property, const char* value);
TAVOR_API int32_t KVOQUERYLAYERLIST(const int32_t* list, const int32_t* layer, int32_t* member);
TAVOR_API int32_t KVOSETLAYERLIST(const int32_t* list, const int32_t* layer, const int32_t* on);
TAVOR_API int32_t KVOSETCOLUMNINT(const int32_t* layer, const char* column, const int32_t* property,
                                  const int32_t* value);
TAVOR_API int32_t KVOSETCOLUMNSTRING(const int32_t* layer, const char* column, const int32_t* property,
                                     const char* value);

/* Queries over a count and an array of layer numbers. */
TAVOR_API int32_t KVOGETQUERYEXTENT(const int32_t* count, const TavorArray* layers, const int32_t* queryClass,
                                    TavorArray* extent);
TAVOR_API int32_t KVOCOUNTQUERY(const int32_t* count, const TavorArray* layers, const int32_t* queryClass,
                                const int32_t* options);
TAVOR_API int32_t KVOINQUERY(const int32_t* feature, const int32_t* queryClass);
TAVOR_API int32_t KVOUPDATEQUERY(const int32_t* feature, const int32_t* queryClass, const int32_t* value);
/* Operators: 0 clears the target, 1 fills it, '=' '~' '&' '|' '^' '@' '-' combine the source in. */
TAVOR_API int32_t KVOCOMBINEQUERY(const int32_t* count, const TavorArray* layers, const int32_t* target,
                                  const int32_t* source, const int32_t* op);
/* A walk in search slot 0 to 2; its end is host error 21000. */
TAVOR_API int32_t KVOFINDFIRST(const int32_t* slot, const int32_t* count, const TavorArray* layers,
                               const int32_t* queryClass);
TAVOR_API int32_t KVOFINDNEXT(const int32_t* slot);
/* `rect` holds four doubles: two opposite corners. */
TAVOR_API int32_t KVOQUERYBYLOCATION(const int32_t* count, const TavorArray* layers, const TavorArray* rect,
                                     const int32_t* queryClass, const int32_t* op, const char* filter);
TAVOR_API int32_t KVOQUERYBYVALUE(const int32_t* count, const TavorArray* layers, const char* index,
                                  const char* value, const int32_t* queryClass, const int32_t* op,
                                  const char* filter);

/* Files. Paths are at most 79 characters; `names` is an array of const char*. */
TAVOR_API int32_t KVOMERGEGEOFILE(const int32_t* file, const int32_t* count, const TavorArray* names,
                                  const int32_t* option);
TAVOR_API int32_t KVOMERGETABLEFILE(const int32_t* file, const int32_t* count, const TavorArray* names,
                                    const int32_t* structure, const int32_t* option);
/* Opens a file (flags bit 0: read-only) and writes its layer numbers into `layers`; the file. */
TAVOR_API int32_t KVOOPENFILE(const char* path, const int32_t* flags, TavorArray* layers);
TAVOR_API int32_t KVOSAVEFILE(const int32_t* file, const char* path, const int32_t* queryClass,
                              const int32_t* options);
TAVOR_API int32_t KVOSAVEMAPFILE(const char* path, const char* text, const int32_t* mask);
TAVOR_API int32_t KVOLOADMAPFILE(const char* path, const int32_t* mask);
/* A new geographic file (".zgx") in the coordinate system named (empty: the map's); the file. */
TAVOR_API int32_t KVONEWGEOFILE(const char* path, const char* description, const char* coordSys);
TAVOR_API int32_t KVOCLOSEFILE(const int32_t* file, const int32_t* option);
TAVOR_API int32_t KVONEWMAPFILE(const char* name, const char* text);
TAVOR_API int32_t KVOLINKTABLE(const int32_t* layer, const int32_t* table);
TAVOR_API int32_t KVOUNLINKTABLE(const int32_t* layer);
TAVOR_API int32_t KVOMAKEPOINTTABLE(const int32_t* layer, const char* xColumn, const char* yColumn,
                                    const char* coordSys);
/* A layer of type 0 Region, 1 Line or 2 Point in a geographic file; the layer. */
TAVOR_API int32_t KVONEWGEOLAYER(const int32_t* file, const int32_t* type, const char* name,
                                 const char* description);

/* ---------------------------------------------------------------------------------------------
 * Requests
 *
 * Every argument is passed by address. Each request returns 0 on success and -1 on failure (with
 * the host error set). A layer reference names a layer list of the session: its top byte the
 * list (1 to 8), its low 12 bits an item of it (1-based, 0 the whole list). Arguments are counted
 * from 1 in error texts.
 */

/* Menus, tools and events. */
TAVOR_API int32_t KVOSEXECMENUA(const int32_t* command);
TAVOR_API int32_t KVOSEXECMENUB(const int32_t* command);
TAVOR_API int32_t KVOSINVALIDATEFRAME(const void* unused);
TAVOR_API int32_t KVOSINVALIDATERECT(const void* unused1, const void* unused2);
TAVOR_API int32_t KVOSQUERYEVENT(intptr_t* record, int32_t* word3, int32_t* word3again, int32_t* word4);
TAVOR_API int32_t KVOSREGISTEREVENT(const int32_t* target, const int32_t* mask, const int32_t* mode);
TAVOR_API int32_t KVOSEXECTOOL(const int32_t* tool, const int32_t* action);
TAVOR_API int32_t KVOLIGHTFEATURE(const void* unused1, const void* unused2, const void* unused3);
TAVOR_API int32_t KVOLIGHTSELECTED(const int32_t* mode);
TAVOR_API int32_t KVOMAPDISTANCE(const TavorPoint* from, const TavorPoint* to, double* distance);
TAVOR_API int32_t KVOPOINTRELATIVE(const TavorPoint* point, const double* distance, const double* bearing,
                                   TavorPoint* result);
TAVOR_API int32_t KVOSLAYRFOO(void);

/* Expressions, values, seeking and sorting. A feature is a 32-bit feature handle. */
TAVOR_API int32_t KVOSEXPREVAL(const int32_t* feature, const char* expression, TavorText* result);
TAVOR_API int32_t KVOSGETSTRING(const int32_t* feature, const char* column, TavorText* value);
TAVOR_API int32_t KVOSPUTSTRING(const int32_t* feature, const char* column, const char* value);
TAVOR_API int32_t KVOSGETINT(const int32_t* feature, const char* column, int32_t* value);
TAVOR_API int32_t KVOSPUTINT(const int32_t* feature, const char* column, const int32_t* value);
TAVOR_API int32_t KVOSGETREAL(const int32_t* feature, const char* column, double* value);
TAVOR_API int32_t KVOSPUTREAL(const int32_t* feature, const char* column, const double* value);
TAVOR_API int32_t KVOSSEEKFILE(const int32_t* layer, const int32_t* count, const int32_t* mode,
                               int32_t* feature);
/* `records` (int32_t) and `distances` (double) receive up to `maximum` entries, nearest first;
 * each must hold at least that many elements. */
TAVOR_API int32_t KVOSSORTDISTANCE(const int32_t* layers, const int32_t* unused, const TavorPoint* point,
                                   const int32_t* maximum, int32_t* count, TavorArray* records,
                                   TavorArray* distances);
TAVOR_API int32_t KVOSENUMCOLUMNS(const int32_t* layer, const char* previous, const int32_t* classMask,
                                  const int32_t* type, TavorText* name);

/* Settings, extents and dialogs. A settings reference is "Block.Control" (a dialog's remembered
 * settings, or "Settings" for the preferences) or "thematic.x.Block.Control" (a theme of the layer
 * in the first argument). Extents are arrays of four doubles: x1, y1, x2, y2. */
TAVOR_API int32_t KVOSSETMBR(const int32_t* frame, const TavorArray* extent);
TAVOR_API int32_t KVOSGETMBR(const int32_t* frame, TavorArray* extent);
TAVOR_API int32_t KVOSEXECDLG(const char* dialog);
TAVOR_API int32_t KVOSPUTDLGLYRLIST(const int32_t* layer, const char* reference, const int32_t* layers);
TAVOR_API int32_t KVOSPUTDLGLONG(const int32_t* layer, const char* reference, const int32_t* value);
TAVOR_API int32_t KVOSPUTDLGREAL(const int32_t* layer, const char* reference, const double* value);
TAVOR_API int32_t KVOSPUTDLGSTRING(const int32_t* layer, const char* reference, const char* value);
TAVOR_API int32_t KVOSGETDLGLYRLIST(const int32_t* layer, const char* reference, const int32_t* layers);
TAVOR_API int32_t KVOSGETDLGLONG(const int32_t* layer, const char* reference, int32_t* value);
TAVOR_API int32_t KVOSGETDLGREAL(const int32_t* layer, const char* reference, double* value);
TAVOR_API int32_t KVOSGETDLGSTRING(const int32_t* layer, const char* reference, TavorText* value);

/* Table structures: the one structure a session may build, named by a layer reference. */
TAVOR_API int32_t KVOKVOADDCOLUMN(const int32_t* structure, const char* column, const char* reference,
                                  const int32_t* position);
TAVOR_API int32_t KVOKVOREMOVECOLUMN(const int32_t* structure, const char* column);
TAVOR_API int32_t KVOKVOOPENTABLESTRUCT(const int32_t* table);
TAVOR_API int32_t KVOKVOACCEPTTABLESTRUCT(const int32_t* structure, int32_t* file);
TAVOR_API int32_t KVOKVOENUMCOLUMNS(const int32_t* structure, const char* column, const int32_t* classMask,
                                    const int32_t* type, TavorText* name);
TAVOR_API int32_t KVOKVONEWTABLE(const int32_t* structure, const char* name);
TAVOR_API int32_t KVOKVOCANCELTABLESTRUCT(const int32_t* structure);
TAVOR_API int32_t KVOKVOCOPYTABLESTRUCT(const int32_t* structure, const int32_t* source, const int32_t* mode,
                                        const int32_t* flags, const void* unused);
TAVOR_API int32_t KVOKVOSETCOLUMNSTRING(const int32_t* structure, const char* column, const int32_t* property,
                                        const char* value);
TAVOR_API int32_t KVOKVOSETCOLUMNINT(const int32_t* structure, const char* column, const int32_t* property,
                                     const int32_t* value);

#ifdef __cplusplus
}
#endif

#endif /* TAVOR_SCRIPT_H */
