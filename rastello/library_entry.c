/* The shared object needs at least one source of its own; the library's code
 * comes from rastello_core. Loading it runs nothing: there is no constructor. */

/* ISO C wants at least one declaration in a translation unit. */
typedef int rastello_library_entry_has_no_code;
