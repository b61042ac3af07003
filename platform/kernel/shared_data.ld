/* Gives the ".shared" data section whole pages of its own, so that the
   platform can map one shared object over exactly those pages. */
SECTIONS
{
  .shared : ALIGN(4096)
  {
    quillon_shared_begin = .;
    KEEP(*(.shared))
    . = ALIGN(4096);
    quillon_shared_end = .;
  }
}
INSERT AFTER .data;
